/*
 * Reads the XML bodies of S3 answers and writes the body of CompleteMultipartUpload. Simple
 * answers go through readFlat, which walks the whole document once and records the root and its
 * direct children; readExpected turns its errors and a wrong root into UnexpectedAnswer. List
 * answers are streamed element by element instead. There openRoot leans on readExpected to explain
 * a bad root, and throwIfMalformed runs after each loop, because readNextStartElement stops
 * quietly on an error. The request body is built as text, with escaped ETags.
 */
#include "core/s3/s3_xml.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace zorvek::s3 {

using namespace Qt::StringLiterals;

namespace {

// The root's name and the text of each of its direct children that holds only text. Reads the
// whole document, so a body cut short or malformed after the fields still counts as malformed.
struct FlatDocument {
    QString root;
    QList<std::pair<QString, QString>> fields;
    QString error; // empty when well-formed

    // Returns the first child of that name; a later child with the same name is never seen.
    std::optional<QString> field(QStringView name) const {
        for (const auto& [fieldName, text] : fields)
            if (fieldName == name)
                return text;
        return std::nullopt;
    }
};

FlatDocument readFlat(QByteArrayView xml) {
    FlatDocument document;
    // S3 may pad a long-running answer with whitespace before the document. Qt 6.4 reads from a
    // QByteArray only; this one refers to the caller's bytes.
    const QByteArrayView text = xml.trimmed();
    // The reader lives only within this call, so pointing it at the caller's bytes without a copy
    // is enough.
    QXmlStreamReader reader(QByteArray::fromRawData(text.data(), text.size()));
    int depth = 0;
    QString fieldName;
    QString fieldText;
    while (!reader.atEnd()) {
        // Depth 1 is the root and depth 2 its direct children. Text is gathered only at depth 2,
        // so deeper elements add nothing to a child's text.
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1)
                document.root = reader.name().toString();
            else if (depth == 2) {
                fieldName = reader.name().toString();
                // Cleared at each child's start, so text from the previous child does not carry
                // over.
                fieldText.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth == 2)
                fieldText += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 2)
                document.fields.append({fieldName, fieldText});
            --depth;
            break;
        default:
            break;
        }
    }
    // A reader error is reported first. Without one, a body that never opened an element has no
    // root, and that is reported instead.
    if (reader.hasError())
        document.error = u"%1 (line %2, column %3)"_s.arg(reader.errorString(),
                                                          QString::number(reader.lineNumber()),
                                                          QString::number(reader.columnNumber()));
    else if (document.root.isEmpty())
        document.error = u"the document is empty"_s;
    return document;
}

// Escapes only what element text needs. Quotes are left alone, so an ETag keeps its quotes
// literally.
QString escapeText(const QString& text) {
    QString escaped = text;
    // & is replaced first; otherwise the ampersands of the later references would be escaped
    // again.
    escaped.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    // A reader turns a carriage return written as itself into a line feed; only the reference
    // keeps it.
    escaped.replace(u'\r', u"&#13;"_s);
    return escaped;
}

// Malformed XML is reported before the root is compared, so a cut-off body counts as malformed
// even when its root is right.
FlatDocument readExpected(QByteArrayView xml, QStringView root) {
    FlatDocument document = readFlat(xml);
    if (!document.error.isEmpty())
        throw UnexpectedAnswer(
            u"the answer is not well-formed XML: %1"_s.arg(document.error).toStdString());
    if (document.root != root)
        throw UnexpectedAnswer(
            u"the answer is a <%1> document, not <%2>"_s.arg(document.root, root.toString())
                .toStdString());
    return document;
}

} // namespace

std::optional<ErrorDocument> parseErrorDocument(QByteArrayView xml) {
    const FlatDocument document = readFlat(xml);
    // Any failure gives nothing rather than a throw, so a body that is not an error document
    // simply yields no code.
    if (!document.error.isEmpty() || document.root != u"Error")
        return std::nullopt;
    const std::optional<QString> code = document.field(u"Code");
    // A Code of only whitespace counts as missing. The code and the message are both returned
    // trimmed.
    if (!code || code->trimmed().isEmpty())
        return std::nullopt;
    return ErrorDocument{.code = code->trimmed(),
                         .message = document.field(u"Message").value_or(QString()).trimmed()};
}

void expectDocument(QByteArrayView xml, QStringView root) {
    // The parsed document is discarded; only the throw matters.
    readExpected(xml, root);
}

QString readResultField(QByteArrayView xml, QStringView root, QStringView field) {
    const FlatDocument document = readExpected(xml, root);
    // A missing field and an empty or whitespace-only one are treated alike. For example,
    // <UploadId> </UploadId> throws "the answer holds no UploadId".
    const QString text = document.field(field).value_or(QString()).trimmed();
    if (text.isEmpty())
        throw UnexpectedAnswer(u"the answer holds no %1"_s.arg(field.toString()).toStdString());
    return text;
}

namespace {

// Opens the document's root element, which must be `root`.
void openRoot(QXmlStreamReader& reader, QByteArrayView xml, QStringView root) {
    // readNextStartElement returns false when the body is malformed or empty before any element is
    // opened.
    if (!reader.readNextStartElement() || reader.name() != root) {
        // The flat reader says precisely what is wrong with it.
        readExpected(xml, root);
        throw UnexpectedAnswer(u"the answer is not a <%1> document"_s.arg(root).toStdString());
    }
}

void throwIfMalformed(const QXmlStreamReader& reader) {
    if (reader.hasError())
        throw UnexpectedAnswer(
            u"the answer is not well-formed XML: %1"_s.arg(reader.errorString()).toStdString());
}

// A <Part> element of ListPartsResult, read up to its end tag.
S3ListedPart readListedPart(QXmlStreamReader& reader) {
    QString number;
    QString etag;
    QString size;
    // The loop ends at </Part> with the reader left on it, so the caller's loop goes on with the
    // next sibling.
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"PartNumber")
            number = reader.readElementText().trimmed();
        else if (name == u"ETag")
            etag = reader.readElementText().trimmed();
        else if (name == u"Size")
            size = reader.readElementText().trimmed();
        else
            reader.skipCurrentElement();
    }
    // Without this check, a reader error inside the part would make it look merely incomplete.
    throwIfMalformed(reader);
    bool numberOk = false;
    bool sizeOk = false;
    S3ListedPart part{
        .partNumber = number.toInt(&numberOk), .etag = etag, .size = size.toLongLong(&sizeOk)};
    // A missing element leaves its text empty and its conversion not ok, so it fails here. So do a
    // part number of 0, a size of -1 and any text that is not a number.
    if (!numberOk || part.partNumber < 1 || etag.isEmpty() || !sizeOk || part.size < 0)
        throw UnexpectedAnswer(
            u"a listed part lacks a part number, an ETag or a size"_s.toStdString());
    return part;
}

// An <Upload> element of ListMultipartUploadsResult, read up to its end tag.
S3ListedUpload readListedUpload(QXmlStreamReader& reader) {
    S3ListedUpload upload;
    QString initiated;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"Key")
            upload.key = reader.readElementText();
        else if (name == u"UploadId")
            upload.uploadId = reader.readElementText().trimmed();
        else if (name == u"Initiated")
            initiated = reader.readElementText().trimmed();
        else
            reader.skipCurrentElement();
    }
    throwIfMalformed(reader);
    // A missing or unparsable time gives an invalid QDateTime, which the check below rejects.
    upload.initiated = QDateTime::fromString(initiated, Qt::ISODateWithMs).toUTC();
    if (upload.key.isEmpty() || upload.uploadId.isEmpty() || !upload.initiated.isValid())
        throw UnexpectedAnswer("a listed upload lacks a key, an upload id or an initiation time");
    return upload;
}

} // namespace

ListPartsPage parseListPartsResult(QByteArrayView xml) {
    const QByteArrayView text = xml.trimmed();
    // The view is trimmed as in readFlat. The untrimmed view goes to openRoot, because
    // readExpected trims it itself.
    QXmlStreamReader reader(QByteArray::fromRawData(text.data(), text.size()));
    openRoot(reader, xml, u"ListPartsResult");
    ListPartsPage page;
    QString nextMarker;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        // Any other element is skipped whole, with all its children, so unknown fields in the
        // answer are tolerated.
        if (name == u"Part")
            page.parts.append(readListedPart(reader));
        else if (name == u"IsTruncated")
            page.truncated = reader.readElementText().trimmed() == u"true";
        else if (name == u"NextPartNumberMarker")
            nextMarker = reader.readElementText().trimmed();
        else
            reader.skipCurrentElement();
    }
    throwIfMalformed(reader);
    // The marker is checked only on a truncated page; a complete page may omit it.
    if (page.truncated) {
        bool ok = false;
        page.nextPartNumberMarker = nextMarker.toInt(&ok);
        if (!ok || page.nextPartNumberMarker < 1)
            throw UnexpectedAnswer("a truncated part list names no next part number marker");
    }
    return page;
}

ListMultipartUploadsPage parseListMultipartUploadsResult(QByteArrayView xml) {
    const QByteArrayView text = xml.trimmed();
    QXmlStreamReader reader(QByteArray::fromRawData(text.data(), text.size()));
    openRoot(reader, xml, u"ListMultipartUploadsResult");
    ListMultipartUploadsPage page;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"Upload")
            page.uploads.append(readListedUpload(reader));
        else if (name == u"IsTruncated")
            page.truncated = reader.readElementText().trimmed() == u"true";
        else if (name == u"NextKeyMarker")
            page.nextKeyMarker = reader.readElementText();
        else if (name == u"NextUploadIdMarker")
            page.nextUploadIdMarker = reader.readElementText().trimmed();
        else
            reader.skipCurrentElement();
    }
    throwIfMalformed(reader);
    // Only the key marker is required to go on; NextUploadIdMarker may stay empty.
    if (page.truncated && page.nextKeyMarker.isEmpty())
        throw UnexpectedAnswer("a truncated upload list names no next key marker");
    return page;
}

bool isXmlText(QStringView text) {
    // Checks UTF-16 code units one at a time. For example, "ab\t" passes, while a NUL or 0x1B
    // anywhere fails.
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if ((unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r') || unit == 0xFFFE ||
            unit == 0xFFFF)
            return false;
    }
    return true;
}

QByteArray completeMultipartUploadBody(const QList<S3CompletedPart>& parts) {
    // The namespace is the one S3 uses for its documents, and the declared UTF-8 matches the
    // toUtf8 conversion below.
    QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  u"<CompleteMultipartUpload xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"_s;
    // Parts are written in the order given, neither sorted nor checked for duplicates, so the
    // caller has to put them in ascending part number.
    for (const S3CompletedPart& part : parts)
        xml += u"<Part><ETag>%1</ETag><PartNumber>%2</PartNumber></Part>"_s.arg(
            escapeText(part.etag), QString::number(part.partNumber));
    xml += u"</CompleteMultipartUpload>"_s;
    return xml.toUtf8();
}

} // namespace zorvek::s3
