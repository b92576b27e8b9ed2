#pragma once

#include "core/s3/s3_completed_part.h"
#include "core/s3/s3_listed_part.h"
#include "core/s3/s3_listed_upload.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

// The XML documents of the S3 REST protocol, read with QXmlStreamReader. Element names are
// compared without their namespace (S3 puts its documents in
// "http://s3.amazonaws.com/doc/2006-03-01/", error documents in none).
namespace zorvek::s3 {

struct ErrorDocument {
    QString code;
    QString message;
};

// An answer that does not hold the document the operation expects; what() says why.
class UnexpectedAnswer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The code and message of an <Error> document, or nothing when the body is not one (not XML,
// another root, no <Code>).
std::optional<ErrorDocument> parseErrorDocument(QByteArrayView xml);

// The text of the element `field` directly under the root element `root`, e.g. ("UploadId",
// "InitiateMultipartUploadResult"). Throws UnexpectedAnswer when the body is not well-formed XML,
// has another root, or lacks the element or leaves it empty.
QString readResultField(QByteArrayView xml, QStringView root, QStringView field);

// Checks that the body is a well-formed document whose root element is `root`; throws
// UnexpectedAnswer otherwise.
void expectDocument(QByteArrayView xml, QStringView root);

// One page of a ListParts answer.
struct ListPartsPage {
    QList<S3ListedPart> parts; // in the order listed
    bool truncated = false;
    int nextPartNumberMarker = 0; // where the next page starts when truncated
};

// Reads a <ListPartsResult>. Throws UnexpectedAnswer when the body is not one, or when a <Part>
// lacks a positive part number, an ETag or a size, or a truncated page names no next marker.
ListPartsPage parseListPartsResult(QByteArrayView xml);

// One page of a ListMultipartUploads answer.
struct ListMultipartUploadsPage {
    QList<S3ListedUpload> uploads; // in the order listed
    bool truncated = false;
    // Where the next page starts when truncated.
    QString nextKeyMarker;
    QString nextUploadIdMarker;
};

// Reads a <ListMultipartUploadsResult>. Throws UnexpectedAnswer when the body is not one, when an
// <Upload> lacks its key, its upload id or an ISO 8601 initiation time, or when a truncated page
// names no next key marker.
ListMultipartUploadsPage parseListMultipartUploadsResult(QByteArrayView xml);

// Whether `text` can be written as XML character data: XML 1.0 has no form, not even a character
// reference, for the control characters other than tab, line feed and carriage return.
bool isXmlText(QStringView text);

// The body of CompleteMultipartUpload: the parts in the order given. Each ETag must be isXmlText.
QByteArray completeMultipartUploadBody(const QList<S3CompletedPart>& parts);

} // namespace zorvek::s3
