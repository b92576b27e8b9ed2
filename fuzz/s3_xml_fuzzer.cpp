// Any bytes as each S3 answer the client reads: an <Error> document, the answer of
// InitiateMultipartUpload and that of CompleteMultipartUpload. Each ends in a value or in
// UnexpectedAnswer; the error reader never throws. The same bytes as the ETag header of an
// UploadPart answer make a CompleteMultipartUpload body that reads back with the same parts.
#include "core/s3/s3_xml.h"
#include "fuzz_checks.h"

#include <QXmlStreamReader>

#include <cstddef>
#include <cstdint>

using namespace zorvek;
using namespace Qt::StringLiterals;

namespace {

// The parts of a CompleteMultipartUpload body, read the way S3 reads it.
QList<S3CompletedPart> readCompleteBody(const QByteArray& body) {
    QList<S3CompletedPart> parts;
    QXmlStreamReader reader(body);
    QString element;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            element = reader.name().toString();
            if (element == u"Part")
                parts.append({});
            break;
        case QXmlStreamReader::Characters:
            if (parts.isEmpty())
                break;
            if (element == u"ETag")
                parts.last().etag += reader.text();
            else if (element == u"PartNumber")
                parts.last().partNumber = reader.text().toInt();
            break;
        case QXmlStreamReader::EndElement:
            element.clear();
            break;
        default:
            break;
        }
    }
    fuzz::check(!reader.hasError(), "the CompleteMultipartUpload body is not well-formed XML",
                reader.errorString());
    return parts;
}

void checkCompleteBody(const QList<S3CompletedPart>& parts) {
    const QList<S3CompletedPart> read = readCompleteBody(s3::completeMultipartUploadBody(parts));
    fuzz::check(read.size() == parts.size(), "the body's parts are not the parts given");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        fuzz::check(read[i].partNumber == parts[i].partNumber, "a part's number changed");
        fuzz::check(read[i].etag == parts[i].etag, "a part's ETag changed", parts[i].etag);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView xml(data, static_cast<qsizetype>(size));

    std::optional<s3::ErrorDocument> error;
    fuzz::returnsOrRaises<>("parseErrorDocument", [&] { error = s3::parseErrorDocument(xml); });
    if (error) {
        fuzz::check(!error->code.isEmpty() && error->code == error->code.trimmed(),
                    "an error document's code is empty or padded", error->code);
        fuzz::check(error->message == error->message.trimmed(),
                    "an error document's message is padded", error->message);
    }

    QString uploadId;
    if (fuzz::returnsOrRaises<s3::UnexpectedAnswer>("readResultField", [&] {
            uploadId = s3::readResultField(xml, u"InitiateMultipartUploadResult", u"UploadId");
        })) {
        fuzz::check(!uploadId.isEmpty() && uploadId == uploadId.trimmed(),
                    "an UploadId is empty or padded", uploadId);
    }

    fuzz::returnsOrRaises<s3::UnexpectedAnswer>(
        "expectDocument", [&] { s3::expectDocument(xml, u"CompleteMultipartUploadResult"); });

    // A header's value as UploadPart keeps it: Latin-1, without line breaks or NUL, trimmed.
    QByteArray header = xml.toByteArray();
    header.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    const QString etag = QString::fromLatin1(header.trimmed());
    if (!etag.isEmpty() && s3::isXmlText(etag)) // UploadPart refuses any other ETag
        checkCompleteBody({{1, etag}, {10000, etag}});
    return 0;
}
