// Any bytes as each S3 answer the client reads: an <Error> document, the answer of
// InitiateMultipartUpload, that of CompleteMultipartUpload, a page of ListParts and one of
// ListMultipartUploads. Each ends in
// a value or in UnexpectedAnswer; the error reader never throws. The same bytes as the ETag
// header of an UploadPart answer make a CompleteMultipartUpload body that reads back with the
// same parts. Listed parts are what a continued upload completes with: they too make a body that
// reads back with the same parts, and a page written again as a ListPartsResult reads back equal.
#include "core/s3/s3_xml.h"
#include "fuzz_checks.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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
                parts.append(S3CompletedPart{});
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

// `page` as S3 writes a ListParts answer.
QByteArray listPartsResult(const s3::ListPartsPage& page) {
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(u"http://s3.amazonaws.com/doc/2006-03-01/"_s);
    writer.writeStartElement(u"ListPartsResult"_s);
    writer.writeTextElement(u"IsTruncated"_s, page.truncated ? u"true"_s : u"false"_s);
    if (page.truncated)
        writer.writeTextElement(u"NextPartNumberMarker"_s,
                                QString::number(page.nextPartNumberMarker));
    for (const S3ListedPart& part : page.parts) {
        writer.writeStartElement(u"Part"_s);
        writer.writeTextElement(u"PartNumber"_s, QString::number(part.partNumber));
        // QXmlStreamWriter writes a carriage return as itself, which reads back as a line feed.
        writer.writeStartElement(u"ETag"_s);
        const QStringList lines = part.etag.split(u'\r');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                writer.writeEntityReference(u"#13"_s);
            writer.writeCharacters(lines[i]);
        }
        writer.writeEndElement();
        writer.writeTextElement(u"Size"_s, QString::number(part.size));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

void checkListedParts(const s3::ListPartsPage& page) {
    for (const S3ListedPart& part : page.parts) {
        fuzz::check(part.partNumber >= 1, "a listed part's number is not positive");
        fuzz::check(!part.etag.isEmpty() && part.etag == part.etag.trimmed(),
                    "a listed part's ETag is empty or padded", part.etag);
        fuzz::check(part.size >= 0, "a listed part's size is negative");
    }
    fuzz::check(!page.truncated || page.nextPartNumberMarker >= 1,
                "a truncated page names no next part number marker");

    QList<S3CompletedPart> completed;
    for (const S3ListedPart& part : page.parts)
        completed.append({part.partNumber, part.etag});
    checkCompleteBody(completed);

    const QByteArray written = listPartsResult(page);
    s3::ListPartsPage again;
    fuzz::check(
        fuzz::returnsOrRaises<s3::UnexpectedAnswer>(
            "parseListPartsResult (again)", [&] { again = s3::parseListPartsResult(written); }),
        "a written part list does not read back", QString::fromUtf8(written));
    fuzz::check(again.truncated == page.truncated &&
                    again.nextPartNumberMarker == page.nextPartNumberMarker &&
                    again.parts.size() == page.parts.size(),
                "a written part list reads back as another", QString::fromUtf8(written));
    for (qsizetype i = 0; i < page.parts.size(); ++i)
        fuzz::check(again.parts[i].partNumber == page.parts[i].partNumber &&
                        again.parts[i].etag == page.parts[i].etag &&
                        again.parts[i].size == page.parts[i].size,
                    "a written part reads back as another", QString::fromUtf8(written));
}

void checkListedUploads(const s3::ListMultipartUploadsPage& page) {
    for (const S3ListedUpload& upload : page.uploads) {
        fuzz::check(!upload.key.isEmpty(), "a listed upload has no key");
        fuzz::check(!upload.uploadId.isEmpty() && upload.uploadId == upload.uploadId.trimmed(),
                    "a listed upload's id is empty or padded", upload.uploadId);
        fuzz::check(upload.initiated.isValid() && upload.initiated.timeSpec() == Qt::UTC,
                    "a listed upload's initiation time is not a UTC time");
    }
    fuzz::check(!page.truncated || !page.nextKeyMarker.isEmpty(),
                "a truncated page names no next key marker");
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

    s3::ListPartsPage page;
    if (fuzz::returnsOrRaises<s3::UnexpectedAnswer>("parseListPartsResult",
                                                    [&] { page = s3::parseListPartsResult(xml); }))
        checkListedParts(page);

    s3::ListMultipartUploadsPage uploads;
    if (fuzz::returnsOrRaises<s3::UnexpectedAnswer>("parseListMultipartUploadsResult", [&] {
            uploads = s3::parseListMultipartUploadsResult(xml);
        }))
        checkListedUploads(uploads);

    // A header's value as UploadPart keeps it: Latin-1, without line breaks or NUL, trimmed.
    QByteArray header = xml.toByteArray();
    header.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    const QString etag = QString::fromLatin1(header.trimmed());
    if (!etag.isEmpty() && s3::isXmlText(etag)) // UploadPart refuses any other ETag
        checkCompleteBody({{1, etag}, {10000, etag}});
    return 0;
}
