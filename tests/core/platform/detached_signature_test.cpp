// The detached installer signature: its document's strict reading and the three checks (the
// bytes, the trusted key, the publisher).
#include "core/platform/code_signature_error.h"
#include "core/platform/detached_signature.h"
#include "installer_signature_support.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using nlohmann::json;

// Publisher name that signature documents are checked against, and the installer bytes being
// signed.
const QString publisher = u"Zorvek Local Development"_s;
const QByteArray installer = "#!/bin/sh\necho installing\n";

// Serialises a signature document compactly into the bytes decodeDetachedSignature reads.
QByteArray encoded(const json& document) {
    return QByteArray::fromStdString(document.dump());
}

// Runs decode and then check. It returns the CodeSignatureError message from either step, or an
// empty optional when the bytes pass.
std::optional<std::string> checkFailure(const QByteArray& bytes, const json& document,
                                        const InstallerTrust& trust) {
    try {
        checkDetachedSignature(bytes, decodeDetachedSignature(encoded(document)), trust);
    } catch (const CodeSignatureError& error) {
        return error.what();
    }
    return std::nullopt;
}

TEST(DetachedSignatureTest, MalformedDocumentsAreRefusedNamingTheProblem) {
    const test::SigningKey key;
    const json valid = key.document(installer, publisher);
    // with replaces or adds one member and without removes one, each starting from a copy of the
    // valid signed document.
    const auto with = [&](const char* member, const json& value) {
        json changed = valid;
        changed[member] = value;
        return encoded(changed);
    };
    const auto without = [&](const char* member) {
        json changed = valid;
        changed.erase(member);
        return encoded(changed);
    };
    // Each problem string must appear in the error message. The cases are empty or truncated text,
    // an array, and missing or wrong-type members. Others are a 31-byte key, a 63-character or
    // non-hex sha256, and a 63-byte signature. The last case is valid JSON behind 70 KiB of
    // spaces, refused by size alone.
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(), "not JSON"},
        {"{\"publisher\": ", "not JSON"},
        {encoded(json::array({valid})), "not a JSON object"},
        {without("algorithm"), "\"algorithm\""},
        {with("algorithm", "rsa"), "not ed25519"},
        {without("publisher"), "\"publisher\""},
        {with("publisher", ""), "no publisher"},
        {with("publisher", 7), "\"publisher\""},
        {with("publicKey", "not base64!"), "\"publicKey\""},
        {with("publicKey", QByteArray(31, 'k').toBase64().toStdString()), "\"publicKey\""},
        {with("sha256", std::string(63, 'a')), "\"sha256\""},
        {with("sha256", std::string(64, 'g')), "\"sha256\""},
        {without("signature"), "\"signature\""},
        {with("signature", QByteArray(63, 's').toBase64().toStdString()), "\"signature\""},
        {QByteArray(70 * 1024, ' ') + encoded(valid), "64 KiB"},
    };
    for (const auto& [document, problem] : cases) {
        try {
            decodeDetachedSignature(document);
            // Reaching this line means decode accepted a bad document.
            ADD_FAILURE() << "accepted: " << document.left(200).toStdString();
        } catch (const CodeSignatureError& error) {
            EXPECT_NE(std::string(error.what()).find(problem), std::string::npos)
                << error.what() << " / " << problem;
        }
    }
}

TEST(DetachedSignatureTest, OnlyTheTrustedKeysSignatureOfTheseBytesByThePublisherPasses) {
    const test::SigningKey key;
    // The check uses only the configured publisher and public key, never values taken from the
    // document itself.
    const InstallerTrust trust{.expectedPublisher = publisher, .publicKey = key.publicKey};
    const json valid = key.document(installer, publisher);
    EXPECT_EQ(checkFailure(installer, valid, trust), std::nullopt);

    json upperCase = valid;
    // Upper-case hex digits in sha256 must still match the bytes.
    upperCase["sha256"] = QByteArray::fromStdString(valid["sha256"]).toUpper().toStdString();
    EXPECT_EQ(checkFailure(installer, upperCase, trust), std::nullopt);

    json flipped = valid;
    QByteArray signature = QByteArray::fromBase64(QByteArray::fromStdString(valid["signature"]));
    // Flipping the low bit of the first signature byte keeps the document well-formed but breaks
    // verification.
    signature[0] = static_cast<char>(signature[0] ^ 0x01);
    flipped["signature"] = signature.toBase64().toStdString();

    const test::SigningKey stranger;
    // Well-formed and over the same bytes and publisher, but signed by a different key carried
    // inside the document.
    json strangersKeyInside = stranger.document(installer, publisher);

    const std::tuple<QByteArray, json, InstallerTrust, const char*> refused[] = {
        {installer + "rm -rf ~\n", valid, trust, "sha256 differs"},
        {installer, flipped, trust, "does not verify"},
        // The document's own key is never trusted.
        {installer, strangersKeyInside, trust, "does not verify"},
        {installer, key.document(installer, u"Someone Else Ltd"_s), trust,
         "not by the expected publisher"},
        {installer, valid, InstallerTrust{.expectedPublisher = publisher},
         "no installer public key"},
    };
    for (const auto& [bytes, document, withTrust, problem] : refused) {
        const auto failure = checkFailure(bytes, document, withTrust);
        ASSERT_TRUE(failure.has_value()) << problem;
        EXPECT_NE(failure->find(problem), std::string::npos) << *failure;
    }
}

// decodeInstallerPublicKey returns the 32 raw bytes. It returns empty bytes for empty text, "kkkk"
// (three bytes), 33 bytes, or text that is not base64.
TEST(DetachedSignatureTest, TheConfiguredKeyIsBase64OfThirtyTwoBytes) {
    const QByteArray key(32, 'k');
    EXPECT_EQ(decodeInstallerPublicKey(QString::fromLatin1(key.toBase64())), key);
    for (const QString& text :
         {u""_s, u"kkkk"_s, QString::fromLatin1(QByteArray(33, 'k').toBase64()),
          u"not base64 at all!"_s})
        EXPECT_TRUE(decodeInstallerPublicKey(text).isEmpty()) << text.toStdString();
}

} // namespace
} // namespace zorvek
