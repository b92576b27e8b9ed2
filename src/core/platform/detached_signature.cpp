/*
 * Reads and checks the detached Ed25519 signature of an installer. decodeDetachedSignature turns a
 * JSON document into a DetachedSignature and throws CodeSignatureError on anything of the wrong
 * shape. checkDetachedSignature then compares the file's SHA-256 with the named digest, verifies
 * the signature over a text built from publisher and digest with the configured key, and only then
 * compares the publisher. decodeInstallerPublicKey turns a configured base64 key into raw bytes;
 * an empty result, like any key that is not 32 bytes, is refused by checkDetachedSignature.
 */
#include "core/platform/detached_signature.h"

#include "core/platform/code_signature_error.h"

#include <QCryptographicHash>

#include <sodium.h>

#include <nlohmann/json.hpp>
#include <string>

namespace zorvek {

namespace {

using json = nlohmann::json;

// Documents over 65536 bytes are refused before any parsing is done.
constexpr qsizetype maxDocumentBytes = 64 * 1024;
constexpr qsizetype publicKeyBytes = crypto_sign_PUBLICKEYBYTES;
constexpr qsizetype signatureBytes = crypto_sign_BYTES;

[[noreturn]] void fail(const std::string& what) {
    throw CodeSignatureError(what);
}

// Returns a reference into `document`, so the result is valid only while `document` lives. A
// missing or non-string member throws.
const std::string& textMember(const json& document, const char* key) {
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string())
        fail(std::string("the signature document has no text member \"") + key + '"');
    return found->get_ref<const std::string&>();
}

// Decoding aborts on any character outside standard base64, and the decoded length must match
// `size` exactly: 32 for a key, 64 for a signature.
QByteArray base64Member(const json& document, const char* key, qsizetype size) {
    const std::string& text = textMember(document, key);
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size)
        fail(std::string("the signature document's \"") + key + "\" is not base64 of " +
             std::to_string(size) + " bytes");
    return decoded.decoded;
}

bool isLowerHex(const std::string& text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Must match the signed bytes exactly. For example, publisher "P" and digest "ab12…" give
// "zorvek-installer-signature-v1\nP\nab12…\n".
QByteArray signedText(const QString& publisher, const QByteArray& sha256Hex) {
    return "zorvek-installer-signature-v1\n" + publisher.toUtf8() + '\n' + sha256Hex + '\n';
}

void initialiseSodium() {
    if (sodium_init() < 0)
        fail("libsodium could not be initialised");
}

} // namespace

DetachedSignature decodeDetachedSignature(QByteArrayView bytes) {
    if (bytes.size() > maxDocumentBytes)
        fail("the signature document is larger than 64 KiB");
    // With exceptions disabled, malformed JSON yields a discarded value instead of throwing.
    const json document = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded())
        fail("the signature document is not JSON");
    if (!document.is_object())
        fail("the signature document is not a JSON object");
    if (textMember(document, "algorithm") != "ed25519")
        fail("the signature document's algorithm is not ed25519");

    DetachedSignature signature;
    const std::string& publisher = textMember(document, "publisher");
    if (publisher.empty())
        fail("the signature document names no publisher");
    signature.publisher = QString::fromStdString(publisher);
    signature.publicKey = base64Member(document, "publicKey", publicKeyBytes);
    // Copied so that upper-case hex digits can be folded to lower case, which matches the
    // lower-case output of toHex that checkDetachedSignature compares against.
    std::string sha256 = textMember(document, "sha256");
    for (char& c : sha256) {
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (sha256.size() != 64 || !isLowerHex(sha256))
        fail("the signature document's \"sha256\" is not 64 hex digits");
    signature.sha256Hex = QByteArray::fromStdString(sha256);
    signature.signature = base64Member(document, "signature", signatureBytes);
    return signature;
}

void checkDetachedSignature(QByteArrayView fileBytes, const DetachedSignature& signature,
                            const InstallerTrust& trust) {
    // sodium_init returns 1 when libsodium is already initialised, so repeated checks pass this
    // step.
    initialiseSodium();
    if (trust.publicKey.size() != publicKeyBytes)
        fail("no installer public key is configured, so no signature can be trusted");
    if (signature.signature.size() != signatureBytes)
        fail("the signature is not 64 bytes");
    const QByteArray digest =
        QCryptographicHash::hash(fileBytes, QCryptographicHash::Sha256).toHex();
    // A different file fails here with a precise message, before any signature work is done.
    if (digest != signature.sha256Hex)
        fail("the installer's bytes are not the ones the signature names (sha256 differs)");
    const QByteArray text = signedText(signature.publisher, digest);
    if (crypto_sign_verify_detached(
            reinterpret_cast<const unsigned char*>(signature.signature.constData()),
            reinterpret_cast<const unsigned char*>(text.constData()),
            static_cast<unsigned long long>(text.size()),
            reinterpret_cast<const unsigned char*>(trust.publicKey.constData())) != 0)
        fail("the signature does not verify with the configured public key");
    // The publisher is compared only after verification, so the name being compared is one the
    // signature covers.
    if (signature.publisher != trust.expectedPublisher)
        fail("the installer is signed by \"" + signature.publisher.toStdString() +
             "\", not by the expected publisher \"" + trust.expectedPublisher.toStdString() + '"');
}

// toLatin1 turns characters outside Latin-1 into '?', which base64 decoding then rejects.
QByteArray decodeInstallerPublicKey(const QString& base64) {
    const auto decoded =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != publicKeyBytes)
        return {};
    return decoded.decoded;
}

} // namespace zorvek
