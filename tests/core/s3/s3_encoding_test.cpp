/*
 * Checks how object keys become percent-encoded bytes and how S3Client builds request addresses
 * from them. One table of keys drives both tests. uriEncode must turn each key into its expected
 * text, and address() must put exactly that text after the host, or after the bucket segment for a
 * path-style endpoint, once QUrl has serialized it. Query parameters of an address are checked on
 * their own.
 */
#include "core/s3/s3_client.h"
#include "core/s3/s3_uri.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// A raw object key and the bytes it must become. Both are UTF-8 literals, so a non-ASCII key is
// encoded one UTF-8 byte at a time: é gives %C3%A9.
struct KeyCase {
    const char* key;
    const char* encoded;
};

// Every character a file name may hold, as it appears in the address and in the signature.
const KeyCase keyCases[] = {
    {"temp/prod/IMG_0001.JPG", "temp/prod/IMG_0001.JPG"},
    {"temp/prod/a b.jpg", "temp/prod/a%20b.jpg"},
    {"temp/prod/a+b.jpg", "temp/prod/a%2Bb.jpg"},
    {"temp/prod/a#b.jpg", "temp/prod/a%23b.jpg"},
    {"temp/prod/a?b.jpg", "temp/prod/a%3Fb.jpg"},
    {"temp/prod/100%.jpg", "temp/prod/100%25.jpg"},
    {"temp/prod/a%20b.jpg", "temp/prod/a%2520b.jpg"},
    {"temp/prod/a&b=c.jpg", "temp/prod/a%26b%3Dc.jpg"},
    {"temp/prod/café.jpg", "temp/prod/caf%C3%A9.jpg"},
    {"temp/prod/写真.png", "temp/prod/%E5%86%99%E7%9C%9F.png"},
    {"temp/prod/😀.jpg", "temp/prod/%F0%9F%98%80.jpg"},
    {"temp/prod/-_.~", "temp/prod/-_.~"},
    {"temp/prod/(1)[2]{3}!'*,;:@$", "temp/prod/%281%29%5B2%5D%7B3%7D%21%27%2A%2C%3B%3A%40%24"},
    {"temp/prod/a\\b\"c<d>e|f^g`h", "temp/prod/a%5Cb%22c%3Cd%3Ee%7Cf%5Eg%60h"},
};

TEST(S3EncodingTest, KeysAreEncodedByteForByteKeepingTheirSlashes) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.key);
        // true keeps each slash as a path separator. A literal %20 in a key is encoded again as
        // %2520, so a key is never taken as already encoded.
        EXPECT_EQ(s3::uriEncode(QString::fromUtf8(c.key), true), QByteArray(c.encoded));
    }
    // Without the second argument the slash is encoded too, as it must be inside a query value.
    EXPECT_EQ(s3::uriEncode(u"a/b"_s), QByteArray("a%2Fb"));
}

TEST(S3EncodingTest, AddressesCarryTheKeyExactlyAsSigned) {
    // With no endpoint, the bucket goes into the host name of the regional endpoint.
    const S3Client virtualHosted(S3ClientConfig{.bucket = u"zorvek-upload-temp"_s,
                                                .region = u"ap-southeast-1"_s,
                                                .accessKeyId = u"AKID"_s,
                                                .secretAccessKey = u"secret"_s});
    // With an endpoint and pathStyle, the bucket becomes the first path segment after the given
    // host and port.
    const S3Client local(S3ClientConfig{.bucket = u"zorvek-upload-temp"_s,
                                        .region = u"ap-southeast-1"_s,
                                        .accessKeyId = u"AKID"_s,
                                        .secretAccessKey = u"secret"_s,
                                        .endpoint = QUrl(u"http://127.0.0.1:4569"_s),
                                        .pathStyle = true});
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromUtf8(c.key);
        // What Qt puts on the request line: the address must survive QUrl unchanged.
        EXPECT_EQ(virtualHosted.address(key).toEncoded(),
                  "https://zorvek-upload-temp.s3.ap-southeast-1.amazonaws.com/" +
                      QByteArray(c.encoded));
        EXPECT_EQ(local.address(key).toEncoded(),
                  "http://127.0.0.1:4569/zorvek-upload-temp/" + QByteArray(c.encoded));
    }
    // Query pairs keep their given order, and their values are encoded fully: + gives %2B, / gives
    // %2F and = gives %3D.
    EXPECT_EQ(local.address(u"k"_s, {{u"partNumber"_s, u"3"_s}, {u"uploadId"_s, u"a+b/c="_s}})
                  .toEncoded(),
              QByteArray(
                  "http://127.0.0.1:4569/zorvek-upload-temp/k?partNumber=3&uploadId=a%2Bb%2Fc%3D"));
    // An empty QString value yields a bare name with no equals sign.
    EXPECT_EQ(local.address(u"k"_s, {{u"uploads"_s, QString()}}).toEncoded(),
              QByteArray("http://127.0.0.1:4569/zorvek-upload-temp/k?uploads"));
}

} // namespace
} // namespace zorvek
