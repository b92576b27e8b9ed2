/*
 * Checks the standin's update-check endpoint, the admin calls that change its answer, and the
 * installer download with its detached ed25519 signature. version() asks for the Windows release,
 * and admin() sends the admin calls. signatureVerifies repeats, with libsodium, the check an
 * updater makes. Tests set a state with an admin PUT and then read it back through the public
 * routes, so each check relies on the admin call before it returning 200.
 */
#include "standin_fixture.h"

#include <QCryptographicHash>
#include <QUrl>

#include <gtest/gtest.h>
#include <sodium.h>

namespace zorvek::test {
namespace {

using namespace Qt::StringLiterals;

class VersionServiceTest : public StandinFixture {
protected:
    // Only the windows platform has a release: without a platform the answer is 400, and for macos
    // it is 404.
    static HttpExchange version() {
        return sendRequest("GET", url(u"/version?platform=windows"_s));
    }

    // The check an updater makes: the detached signature verifies with the published key and
    // names the expected publisher.
    static bool signatureVerifies(const QByteArray& installer, const Json& signature,
                                  const QByteArray& publicKey, const std::string& publisher) {
        // sodium_init must succeed before any other libsodium call. A publisher other than the
        // expected one fails before any crypto work.
        if (sodium_init() < 0 || signature.value("publisher", "") != publisher)
            return false;
        // Qt's toHex gives a lowercase hex digest, and those exact characters are part of the
        // signed text.
        const QByteArray sha256 =
            QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
        // The signed message is the fixed header line, the publisher and the hex digest, each
        // ending in a newline; a single differing byte makes verification fail.
        const QByteArray text = "zorvek-installer-signature-v1\n" +
                                QByteArray::fromStdString(publisher) + '\n' + sha256 + '\n';
        // A missing "signature" field becomes an empty array and then fails the size check below.
        const QByteArray bytes =
            QByteArray::fromBase64(QByteArray::fromStdString(signature.value("signature", "")));
        // The size checks run first, so verification only reads a 64-byte signature and a 32-byte
        // key, the lengths libsodium's ed25519 expects.
        return bytes.size() == crypto_sign_BYTES &&
               publicKey.size() == crypto_sign_PUBLICKEYBYTES &&
               crypto_sign_verify_detached(
                   reinterpret_cast<const unsigned char*>(bytes.constData()),
                   reinterpret_cast<const unsigned char*>(text.constData()),
                   static_cast<unsigned long long>(text.size()),
                   reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
    }
};

TEST_F(VersionServiceTest, AnswersTheReleaseWithTheClientsTypes) {
    const HttpExchange answer = version();
    ASSERT_EQ(answer.status, 200);
    const Json body = answer.json();
    // These are the release values a fresh standin serves.
    EXPECT_EQ(body["versionName"], "1.0.0");
    EXPECT_TRUE(body["versionCode"].is_number_integer());
    EXPECT_EQ(body["versionCode"], 1);
    EXPECT_EQ(body["downloadUrl"], url(u"/downloads/ZorvekUploaderSetup.exe"_s).toStdString());
    // releaseNotes must be present as JSON null, not left out.
    EXPECT_TRUE(body["releaseNotes"].is_null());

    EXPECT_EQ(sendRequest("GET", url(u"/version"_s)).status, 400);
    EXPECT_EQ(sendRequest("GET", url(u"/version?platform=macos"_s)).status, 404);
}

TEST_F(VersionServiceTest, AdminSetsTheReleaseAndEachMalformedVariant) {
    // "{base}" is replaced by the standin's own base URL, as the check below shows; the encoded
    // "..%2F" is passed through unchanged.
    ASSERT_EQ(admin("PUT", u"/admin/version"_s,
                    {{"versionName", "1.4.0"},
                     {"versionCode", 42},
                     {"releaseNotes", "Faster"},
                     {"downloadUrl", "{base}/downloads/..%2Fevil.exe"}})
                  .status,
              200);
    Json body = version().json();
    EXPECT_EQ(body["versionName"], "1.4.0");
    EXPECT_EQ(body["versionCode"], 42);
    EXPECT_EQ(body["releaseNotes"], "Faster");
    EXPECT_EQ(body["downloadUrl"], url(u"/downloads/..%2Fevil.exe"_s).toStdString());

    // Each variant makes /version answer with one malformed body, and holds tests the response for
    // that exact shape.
    struct Variant {
        const char* name;
        std::function<bool(const HttpExchange&)> holds;
    };
    const std::vector<Variant> variants = {
        {"versionCodeAsString",
         [](const HttpExchange& a) { return a.json()["versionCode"] == "42"; }},
        {"versionCodeAsReal",
         [](const HttpExchange& a) {
             // The number must be stored as a real, not as an integer, for example 42.0.
             return a.json()["versionCode"].is_number_float() &&
                    !a.json()["versionCode"].is_number_integer();
         }},
        {"missingVersionName",
         [](const HttpExchange& a) { return !a.json().contains("versionName"); }},
        {"missingVersionCode",
         [](const HttpExchange& a) { return !a.json().contains("versionCode"); }},
        {"missingDownloadUrl",
         [](const HttpExchange& a) { return !a.json().contains("downloadUrl"); }},
        {"releaseNotesNotText",
         [](const HttpExchange& a) { return a.json()["releaseNotes"].is_number(); }},
        {"notAnObject", [](const HttpExchange& a) { return a.json().is_array(); }},
        {"notJson",
         [](const HttpExchange& a) { return a.json().is_discarded() && !a.body.isEmpty(); }},
        {"emptyBody", [](const HttpExchange& a) { return a.body.isEmpty(); }},
    };
    for (const Variant& variant : variants) {
        // Each PUT selects a variant by name. /version still answers 200, so the client meets the
        // malformed body rather than an error status.
        ASSERT_EQ(admin("PUT", u"/admin/version"_s, {{"variant", variant.name}}).status, 200);
        const HttpExchange answer = version();
        EXPECT_EQ(answer.status, 200) << variant.name;
        EXPECT_TRUE(variant.holds(answer)) << variant.name << ": " << answer.body.toStdString();
    }
    // The admin route itself rejects an unknown variant name and a versionCode sent as text.
    EXPECT_EQ(admin("PUT", u"/admin/version"_s, {{"variant", "broken"}}).status, 400);
    EXPECT_EQ(admin("PUT", u"/admin/version"_s, {{"versionCode", "43"}}).status, 400);
}

TEST_F(VersionServiceTest, InstallerDownloadsWithAVerifiableDetachedSignature) {
    // publicKey arrives as base64 text; size must equal the length of the installer being served.
    const Json info = admin("GET", u"/admin/installer"_s).json();
    const QByteArray publicKey =
        QByteArray::fromBase64(QByteArray::fromStdString(info["publicKey"]));
    const std::string publisher = info["publisher"];
    EXPECT_EQ(publisher, "Zorvek Local Development");

    const QString downloadUrl = QString::fromStdString(version().json()["downloadUrl"]);
    const HttpExchange installer = sendRequest("GET", downloadUrl);
    ASSERT_EQ(installer.status, 200);
    // The Content-Length header, the body length and the size reported by the admin call must all
    // agree.
    EXPECT_EQ(installer.header("Content-Length").toLongLong(), installer.body.size());
    EXPECT_EQ(installer.body.size(), info["size"].get<long long>());
    // The signature is served next to the installer, at the same URL plus ".sig".
    const Json signature = sendRequest("GET", downloadUrl + u".sig"_s).json();
    EXPECT_EQ(signature["algorithm"], "ed25519");
    EXPECT_TRUE(signatureVerifies(installer.body, signature, publicKey, publisher));
    // The published key is the one in the signature.
    EXPECT_EQ(sendRequest("GET", url(u"/downloads/signing-key"_s)).json()["publicKey"],
              info["publicKey"]);

    // A signature of other bytes does not verify.
    EXPECT_FALSE(signatureVerifies(installer.body + "x", signature, publicKey, publisher));

    struct Case {
        const char* signature;
        bool verifies;
        int status;
    };
    // "missing" makes the .sig URL answer 404. For the others the JSON is fetched, and it must
    // verify only for "valid", which comes last.
    for (const Case& variant : {Case{"invalid", false, 200}, Case{"wrongPublisher", false, 200},
                                Case{"missing", false, 404}, Case{"valid", true, 200}}) {
        ASSERT_EQ(
            admin("PUT", u"/admin/installer/options"_s, {{"signature", variant.signature}}).status,
            200);
        const HttpExchange sig = sendRequest("GET", downloadUrl + u".sig"_s);
        EXPECT_EQ(sig.status, variant.status) << variant.signature;
        if (sig.status == 200) {
            EXPECT_EQ(signatureVerifies(installer.body, sig.json(), publicKey, publisher),
                      variant.verifies)
                << variant.signature;
        }
    }
}

TEST_F(VersionServiceTest, AdminReplacesTheInstallerAndCanHideItsLength) {
    // 300 000 bytes of one value, compared byte for byte after download.
    const QByteArray bytes(300'000, 'z');
    // The body is raw bytes, not JSON, so the admin token header is set here by hand.
    const HttpExchange put = sendRequest("PUT", url(u"/admin/installer?fileName=Setup-2.0.exe"_s),
                                         {{"X-Admin-Token", StandinProcess::adminToken},
                                          {"Content-Type", "application/octet-stream"}},
                                         bytes);
    ASSERT_EQ(put.status, 200) << put.body.toStdString();
    EXPECT_EQ(version().json()["downloadUrl"], url(u"/downloads/Setup-2.0.exe"_s).toStdString());
    EXPECT_EQ(sendRequest("GET", url(u"/downloads/Setup-2.0.exe"_s)).body, bytes);
    // Replacing the installer means the old file name is no longer served.
    EXPECT_EQ(sendRequest("GET", url(u"/downloads/ZorvekUploaderSetup.exe"_s)).status, 404);

    // omitLength drops the Content-Length header from downloads but still sends the full body.
    ASSERT_EQ(admin("PUT", u"/admin/installer/options"_s, {{"omitLength", true}}).status, 200);
    const HttpExchange unknownLength = sendRequest("GET", url(u"/downloads/Setup-2.0.exe"_s));
    EXPECT_EQ(unknownLength.status, 200);
    EXPECT_TRUE(unknownLength.header("Content-Length").isEmpty());
    EXPECT_EQ(unknownLength.body, bytes);

    // Three names must each be refused with 400: one with an encoded slash, one ending in .sig
    // (the suffix of signature URLs), and one with an encoded drive colon.
    for (const QString& name : {u"..%2Fevil.exe"_s, u"a.exe.sig"_s, u"C%3Aevil.exe"_s}) {
        EXPECT_EQ(sendRequest("PUT", url(u"/admin/installer?fileName="_s + name),
                              {{"X-Admin-Token", StandinProcess::adminToken}}, "x")
                      .status,
                  400)
            << name.toStdString();
    }
}

} // namespace
} // namespace zorvek::test
