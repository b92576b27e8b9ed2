/*
 * Runs Sigv4Signer over the tables in sigv4_suite_cases.h at one fixed instant. It compares the
 * canonical request, string to sign and Authorization header produced with the expected texts,
 * byte for byte. Two further tests cover date formatting and how the secret affects the output.
 */
#include "core/s3/sigv4_signer.h"
#include "sigv4_suite_cases.h"
#include "support/qt_printers.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// The instant that suiteAmzDate names. Every expected text in both tables was signed at it.
const QDateTime suiteDate(QDate(2015, 8, 30), QTime(12, 36, 0), QTimeZone::utc());

// The body is hashed here rather than passed in, and query and headers are copied in table order.
// Any sorting the canonical request shows is therefore the signer's own.
Sigv4Request requestOf(const test::SigningCase& c) {
    Sigv4Request request{.method = c.method,
                         .path = QString::fromUtf8(c.path),
                         .payloadHash = Sigv4Signer::payloadHash(QByteArray(c.body))};
    for (const auto& [name, value] : c.query)
        request.query.append({QString::fromUtf8(name), QString::fromUtf8(value)});
    for (const auto& [name, value] : c.headers)
        request.headers.append({QByteArray(name), QByteArray(value)});
    return request;
}

void expectSigned(const Sigv4Signer& signer, const std::vector<test::SigningCase>& cases) {
    for (const test::SigningCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Sigv4Signature signature = signer.sign(requestOf(c), suiteDate);
        EXPECT_EQ(signature.canonicalRequest, QByteArray(c.canonicalRequest));
        EXPECT_EQ(signature.stringToSign, QByteArray(c.stringToSign));
        EXPECT_EQ(signature.authorization, QByteArray(c.authorization));
    }
}

TEST(Sigv4SignerTest, SignsTheAwsTestSuiteRequests) {
    const Sigv4Signer signer(QString::fromUtf8(test::suiteAccessKeyId),
                             QString::fromUtf8(test::suiteSecretAccessKey), u"us-east-1"_s,
                             u"service"_s);
    expectSigned(signer, test::awsSuiteCases);
}

TEST(Sigv4SignerTest, SignsS3RequestsWithAwkwardKeysAsAwsDoes) {
    const Sigv4Signer signer(QString::fromUtf8(test::suiteAccessKeyId),
                             QString::fromUtf8(test::suiteSecretAccessKey), u"ap-southeast-1"_s,
                             u"s3"_s);
    expectSigned(signer, test::s3Cases);
}

TEST(Sigv4SignerTest, DatesAreWrittenInUtcWhateverTheirZone) {
    // This zone is eight hours ahead of UTC, so 20:36 there is 12:36 UTC, and the written form
    // must be the UTC one.
    const QDateTime local(QDate(2015, 8, 30), QTime(20, 36, 0), QTimeZone(8 * 3600));
    EXPECT_EQ(Sigv4Signer::amzDate(local), QByteArray(test::suiteAmzDate));
}

TEST(Sigv4SignerTest, AnotherSecretGivesAnotherSignatureThatNeverHoldsTheSecret) {
    const test::SigningCase& c = test::s3Cases.front();
    const Sigv4Signer right(u"AKIDEXAMPLE"_s, QString::fromUtf8(test::suiteSecretAccessKey),
                            u"ap-southeast-1"_s, u"s3"_s);
    const Sigv4Signer wrong(u"AKIDEXAMPLE"_s, u"not-the-secret"_s, u"ap-southeast-1"_s, u"s3"_s);
    const Sigv4Signature a = right.sign(requestOf(c), suiteDate);
    const Sigv4Signature b = wrong.sign(requestOf(c), suiteDate);
    // The secret enters only the key derivation, so both signers build the same canonical request
    // while their signatures differ.
    EXPECT_EQ(a.canonicalRequest, b.canonicalRequest);
    EXPECT_NE(a.signature, b.signature);
    for (const QByteArray& text : {a.canonicalRequest, a.stringToSign, a.authorization})
        EXPECT_FALSE(text.contains(test::suiteSecretAccessKey));
}

} // namespace
} // namespace zorvek
