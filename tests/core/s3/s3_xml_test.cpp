/*
 * Tests the S3 XML reading and writing helpers against sample answers. parseErrorDocument yields
 * an optional code and message and, in these cases, never throws. readResultField,
 * parseListPartsResult and parseListMultipartUploadsResult throw UnexpectedAnswer, whose message
 * must begin with the reason each table gives. completeMultipartUploadBody builds the part list
 * that expectDocument then checks by root name. The last tests check that ETag text survives
 * escaping and a read-then-write round trip.
 */
#include "core/s3/s3_xml.h"
#include "support/qt_printers.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

struct ErrorCase {
    const char* name;
    const char* body;
    // A null code means the body must yield no document, and message is then unused.
    const char* code; // nullptr: not an error document
    const char* message;
};

TEST(S3XmlTest, ErrorDocumentsGiveTheirCodeAndMessage) {
    // Only a well-formed document whose root is Error and whose Code is not empty counts. The code
    // is trimmed, entities are decoded and a namespace is ignored. A missing Message reads as
    // empty. Only direct children of Error are fields, so the Code inside Details does not replace
    // InvalidPart.
    const ErrorCase cases[] = {
        {"S3's own", R"(<?xml version="1.0" encoding="UTF-8"?>
<Error><Code>SignatureDoesNotMatch</Code><Message>The request signature we calculated does not match</Message><StringToSign>AWS4-HMAC-SHA256
20150830T123600Z</StringToSign><RequestId>4442587FB7D0A2F9</RequestId></Error>)",
         "SignatureDoesNotMatch", "The request signature we calculated does not match"},
        {"escaped text and a namespace",
         R"(<Error xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Code> NoSuchUpload </Code><Message>Upload &amp; parts &lt;gone&gt;</Message></Error>)",
         "NoSuchUpload", "Upload & parts <gone>"},
        {"no message", "<Error><Code>SlowDown</Code></Error>", "SlowDown", ""},
        {"padded with whitespace",
         "\n  \n<?xml version=\"1.0\"?><Error><Code>InternalError</Code></Error>", "InternalError",
         ""},
        {"nested elements are not fields",
         "<Error><Code>InvalidPart</Code><Details><Code>x</Code></Details><Message>m</Message></"
         "Error>",
         "InvalidPart", "m"},
        {"no code", "<Error><Message>m</Message></Error>", nullptr, nullptr},
        {"empty code", "<Error><Code></Code></Error>", nullptr, nullptr},
        {"another root",
         "<InitiateMultipartUploadResult><Code>x</Code></InitiateMultipartUploadResult>", nullptr,
         nullptr},
        {"html", "<html><body><h1>502 Bad Gateway</h1></body></html>", nullptr, nullptr},
        {"cut short", "<Error><Code>InternalError</Code><Message>We encountered", nullptr, nullptr},
        {"not XML", "Service Unavailable", nullptr, nullptr},
        {"empty", "", nullptr, nullptr},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<s3::ErrorDocument> document = s3::parseErrorDocument(c.body);
        if (c.code == nullptr) {
            EXPECT_FALSE(document.has_value());
            continue;
        }
        // ASSERT rather than EXPECT, because dereferencing an empty optional below would be
        // undefined.
        ASSERT_TRUE(document.has_value());
        EXPECT_EQ(document->code, QString::fromUtf8(c.code));
        EXPECT_EQ(document->message, QString::fromUtf8(c.message));
    }
}

struct FieldCase {
    const char* name;
    const char* body;
    // A null uploadId means the call must throw, and reason is then matched as a prefix of what().
    const char* uploadId; // nullptr: refused
    const char* reason;   // the start of the refusal
};

TEST(S3XmlTest, UploadIdIsReadOrItsAbsenceExplained) {
    // A whitespace-only UploadId counts as absent. A wrong root is named in the refusal beside the
    // expected one. Every parse failure gives the same prefix, followed after the colon by the
    // parser's own detail.
    const FieldCase cases[] = {
        {"S3's answer",
         R"(<?xml version="1.0" encoding="UTF-8"?>
<InitiateMultipartUploadResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Bucket>b</Bucket><Key>temp/prod/a.jpg</Key><UploadId>VXBsb2FkIElE</UploadId></InitiateMultipartUploadResult>)",
         "VXBsb2FkIElE", nullptr},
        {"no UploadId",
         "<InitiateMultipartUploadResult><Key>k</Key></InitiateMultipartUploadResult>", nullptr,
         "the answer holds no UploadId"},
        {"empty UploadId",
         "<InitiateMultipartUploadResult><UploadId> </UploadId></InitiateMultipartUploadResult>",
         nullptr, "the answer holds no UploadId"},
        {"another document", "<Error><Code>x</Code></Error>", nullptr,
         "the answer is a <Error> document, not <InitiateMultipartUploadResult>"},
        {"not XML", "{\"uploadId\": \"x\"}", nullptr, "the answer is not well-formed XML: "},
        {"cut short", "<InitiateMultipartUploadResult><UploadId>abc</UploadId>", nullptr,
         "the answer is not well-formed XML: "},
        {"empty", "", nullptr, "the answer is not well-formed XML: "},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.uploadId != nullptr) {
            EXPECT_EQ(s3::readResultField(c.body, u"InitiateMultipartUploadResult", u"UploadId"),
                      QString::fromUtf8(c.uploadId));
            continue;
        }
        // A return instead of a throw is recorded as a failure. An exception of another type would
        // escape and fail the test.
        try {
            s3::readResultField(c.body, u"InitiateMultipartUploadResult", u"UploadId");
            ADD_FAILURE() << "accepted";
        } catch (const s3::UnexpectedAnswer& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.reason)) << error.what();
        }
    }
}

TEST(S3XmlTest, CompletionListsThePartsInOrderWithTheirQuotedETags) {
    // Parts are passed in order with their ETags already quoted. The body must keep that order and
    // put ETag before PartNumber in each Part.
    const QByteArray body = s3::completeMultipartUploadBody(
        {{.partNumber = 1, .etag = u"\"a1\""_s}, {.partNumber = 2, .etag = u"\"b&2\""_s}});
    // The quotes stay literal while & becomes &amp;, so the ETag text reads back unchanged.
    EXPECT_TRUE(body.endsWith(
        R"(<Part><ETag>"a1"</ETag><PartNumber>1</PartNumber></Part>)"
        R"(<Part><ETag>"b&amp;2"</ETag><PartNumber>2</PartNumber></Part></CompleteMultipartUpload>)"))
        << body.toStdString();
    // The built body must parse as XML whose root is CompleteMultipartUpload.
    EXPECT_NO_THROW(s3::expectDocument(body, u"CompleteMultipartUpload"));
}

TEST(S3XmlTest, ListedPartsAreReadWithTheirPageMarkerOrRefused) {
    // Elements the parser does not need (Bucket, UploadId, MaxParts, LastModified) sit among the
    // ones it reads. &quot; in the second ETag must decode to a plain quote.
    const s3::ListPartsPage page = s3::parseListPartsResult(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<ListPartsResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Bucket>b</Bucket><Key>k</Key>)"
        R"(<UploadId>u</UploadId><PartNumberMarker>0</PartNumberMarker><NextPartNumberMarker>3)"
        R"(</NextPartNumberMarker><MaxParts>2</MaxParts><IsTruncated>true</IsTruncated>)"
        R"(<Part><PartNumber>1</PartNumber><LastModified>2026-12-17T00:00:00.000Z</LastModified>)"
        R"(<ETag>"aa"</ETag><Size>5242880</Size></Part><Part><PartNumber>3</PartNumber>)"
        R"(<ETag>&quot;cc&quot;</ETag><Size>7</Size></Part></ListPartsResult>)");
    // Part numbers need not be consecutive: 1 and 3 are read as listed.
    ASSERT_EQ(page.parts.size(), 2);
    EXPECT_EQ(page.parts[0].partNumber, 1);
    EXPECT_EQ(page.parts[0].etag, u"\"aa\""_s);
    EXPECT_EQ(page.parts[0].size, 5242880);
    EXPECT_EQ(page.parts[1].partNumber, 3);
    EXPECT_EQ(page.parts[1].etag, u"\"cc\""_s);
    EXPECT_TRUE(page.truncated);
    // The marker comes from NextPartNumberMarker, not from PartNumberMarker, which is 0 here.
    EXPECT_EQ(page.nextPartNumberMarker, 3);

    const s3::ListPartsPage empty = s3::parseListPartsResult(
        "<ListPartsResult><IsTruncated>false</IsTruncated></ListPartsResult>");
    EXPECT_TRUE(empty.parts.isEmpty());
    EXPECT_FALSE(empty.truncated);

    // Each of these is refused: a part without PartNumber, a part without ETag, a truncated page
    // without a next marker, another root, and a body cut short.
    const std::pair<const char*, const char*> refused[] = {
        {"<ListPartsResult><Part><ETag>\"a\"</ETag><Size>1</Size></Part></ListPartsResult>",
         "a listed part lacks"},
        {"<ListPartsResult><Part><PartNumber>1</PartNumber><Size>1</Size></Part></ListPartsResult>",
         "a listed part lacks"},
        {"<ListPartsResult><IsTruncated>true</IsTruncated></ListPartsResult>",
         "a truncated part list names no next part number marker"},
        {"<Error><Code>NoSuchUpload</Code></Error>",
         "the answer is a <Error> document, not <ListPartsResult>"},
        {"<ListPartsResult><Part><PartNumber>1</PartNumber>", "the answer is not well-formed XML"},
    };
    for (const auto& [body, reason] : refused) {
        SCOPED_TRACE(body);
        try {
            s3::parseListPartsResult(body);
            ADD_FAILURE() << "accepted";
        } catch (const s3::UnexpectedAnswer& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(reason)) << error.what();
        }
    }
}

TEST(S3XmlTest, ListedUploadsAreReadWithTheirMarkersOrRefused) {
    // Initiator and StorageClass are ignored, and Initiated is read both with and without
    // milliseconds.
    const s3::ListMultipartUploadsPage page = s3::parseListMultipartUploadsResult(
        R"(<?xml version="1.0" encoding="UTF-8"?>
<ListMultipartUploadsResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/"><Bucket>b</Bucket>)"
        R"(<KeyMarker></KeyMarker><UploadIdMarker></UploadIdMarker>)"
        R"(<NextKeyMarker>temp/prod/a b&amp;.jpg</NextKeyMarker>)"
        R"(<NextUploadIdMarker>u2</NextUploadIdMarker><Prefix>temp/prod/</Prefix>)"
        R"(<MaxUploads>2</MaxUploads><IsTruncated>true</IsTruncated>)"
        R"(<Upload><Key>temp/prod/a.jpg</Key><UploadId>u1</UploadId><Initiator><ID>x</ID>)"
        R"(</Initiator><StorageClass>STANDARD</StorageClass>)"
        R"(<Initiated>2026-12-17T08:30:01.250Z</Initiated></Upload>)"
        R"(<Upload><Key>temp/prod/a b&amp;.jpg</Key><UploadId>u2</UploadId>)"
        R"(<Initiated>2026-12-17T08:30:02Z</Initiated></Upload></ListMultipartUploadsResult>)");
    ASSERT_EQ(page.uploads.size(), 2);
    EXPECT_EQ(page.uploads[0].key, u"temp/prod/a.jpg"_s);
    EXPECT_EQ(page.uploads[0].uploadId, u"u1"_s);
    EXPECT_EQ(page.uploads[0].initiated,
              QDateTime::fromString(u"2026-12-17T08:30:01.250Z"_s, Qt::ISODateWithMs));
    EXPECT_EQ(page.uploads[1].key, u"temp/prod/a b&.jpg"_s);
    // 08:30:01.250 and 08:30:02 lie 750 ms apart, which shows the fraction in the first timestamp
    // was kept.
    EXPECT_EQ(page.uploads[1].initiated.toMSecsSinceEpoch() -
                  page.uploads[0].initiated.toMSecsSinceEpoch(),
              750);
    EXPECT_TRUE(page.truncated);
    // &amp; in NextKeyMarker is decoded as it is in Key, so the marker matches the listed key
    // exactly.
    EXPECT_EQ(page.nextKeyMarker, u"temp/prod/a b&.jpg"_s);
    EXPECT_EQ(page.nextUploadIdMarker, u"u2"_s);

    EXPECT_TRUE(s3::parseListMultipartUploadsResult(
                    "<ListMultipartUploadsResult><IsTruncated>false</IsTruncated>"
                    "</ListMultipartUploadsResult>")
                    .uploads.isEmpty());

    // A missing Key and an Initiated that is not a timestamp share one refusal. A truncated list
    // needs NextKeyMarker. A self-closing foreign root is refused by name.
    const std::pair<const char*, const char*> refused[] = {
        {"<ListMultipartUploadsResult><Upload><UploadId>u</UploadId><Initiated>2026-12-17T08:30:"
         "01Z</Initiated></Upload></ListMultipartUploadsResult>",
         "a listed upload lacks"},
        {"<ListMultipartUploadsResult><Upload><Key>k</Key><UploadId>u</UploadId><Initiated>"
         "yesterday</Initiated></Upload></ListMultipartUploadsResult>",
         "a listed upload lacks"},
        {"<ListMultipartUploadsResult><IsTruncated>true</IsTruncated>"
         "</ListMultipartUploadsResult>",
         "a truncated upload list names no next key marker"},
        {"<ListBucketResult/>", "the answer is a <ListBucketResult> document"},
        {"<ListMultipartUploadsResult><Upload>", "the answer is not well-formed XML"},
    };
    for (const auto& [body, reason] : refused) {
        SCOPED_TRACE(body);
        try {
            s3::parseListMultipartUploadsResult(body);
            ADD_FAILURE() << "accepted";
        } catch (const s3::UnexpectedAnswer& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(reason)) << error.what();
        }
    }
}

// Found by the S3 answer fuzzer: an ETag header with a control character made a
// CompleteMultipartUpload body that is not XML; UploadPart now refuses such an ETag.
TEST(S3XmlTest, OnlyTextXmlCanCarryGoesIntoTheCompleteBody) {
    // Tab, markup characters and é are text XML can carry, because markup is escaped on output.
    EXPECT_TRUE(s3::isXmlText(u"\"242c0407347ba6c65f5b476da66df47c\"\t<&>\u00e9"));
    // U+001F, U+0001 and U+FFFE are refused. XML 1.0 allows such characters neither as text nor as
    // character references, so escaping could not carry them.
    for (const QString& etag : {u"\"a\u001fb\""_s, u"\u0001"_s, u"x\uFFFE"_s})
        EXPECT_FALSE(s3::isXmlText(etag)) << etag.toStdString();

    const QString etag = u"\"x&<y>\" \u00ff"_s;
    const QByteArray body = s3::completeMultipartUploadBody({{1, etag}, {2, u"\"e2\""_s}});
    EXPECT_NO_THROW(s3::expectDocument(body, u"CompleteMultipartUpload"));
    // <, > and & are escaped while the quotes stay, and ÿ is written as its two UTF-8 bytes C3 BF.
    EXPECT_TRUE(
        body.contains("<ETag>\"x&amp;&lt;y&gt;\" \xc3\xbf</ETag><PartNumber>1</PartNumber>"))
        << body.toStdString();
}

// Caught by the S3 answer fuzz target's ListParts round trip: a listed part's ETag holding a
// carriage return (sent as "&#13;") went into the CompleteMultipartUpload body as itself, which S3
// reads as a line feed, so a continued upload named another ETag than the part's.
TEST(S3XmlTest, ListedETagsReachTheCompleteBodyCharacterForCharacter) {
    // &#13; is a carriage return. The literal CR LF in the text is folded into one line feed by
    // XML line-end handling before the parser returns it. That is why the expected ETag holds \r
    // only where the reference was.
    const s3::ListPartsPage page = s3::parseListPartsResult(
        "<ListPartsResult><Part><PartNumber>1</PartNumber><ETag>\"a&#13;b\r\nc\td\"</ETag>"
        "<Size>5</Size></Part></ListPartsResult>");
    ASSERT_EQ(page.parts.size(), 1);
    const QString etag = page.parts[0].etag;
    EXPECT_EQ(etag, u"\"a\rb\nc\td\""_s);

    // The body is read back with a plain reader: it descends into the root and Part, skips any
    // other element, and stops at the first ETag.
    QXmlStreamReader reader(s3::completeMultipartUploadBody({{1, etag}}));
    while (reader.readNextStartElement() && reader.name() != u"ETag")
        if (reader.name() != u"CompleteMultipartUpload" && reader.name() != u"Part")
            reader.skipCurrentElement();
    ASSERT_EQ(reader.name(), u"ETag");
    // The ETag must read back character for character, so the carriage return must be written in a
    // form the reader will not fold into a line feed.
    EXPECT_EQ(reader.readElementText(), etag);
}

} // namespace
} // namespace zorvek
