// Any bytes as an installer's detached signature file. Reading ends in a signature or in
// CodeSignatureError; a signature has the sizes the format fixes, and written back as the
// stand-in writes it, it reads back equal. Checking it against the same bytes as the installer
// ends in success or CodeSignatureError too.
#include "core/platform/code_signature_error.h"
#include "core/platform/detached_signature.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

using namespace zorvek;

namespace {

// The JSON signature file for `signature`: the publisher and digest as text, the key and signature
// as base64, and the algorithm always "ed25519".
std::string written(const DetachedSignature& signature) {
    return nlohmann::json{{"publisher", signature.publisher.toStdString()},
                          {"algorithm", "ed25519"},
                          {"publicKey", signature.publicKey.toBase64().toStdString()},
                          {"sha256", signature.sha256Hex.toStdString()},
                          {"signature", signature.signature.toBase64().toStdString()}}
        .dump(2);
}

// True for empty text as well; the size check beside it rules that case out.
bool isLowerHex(const QByteArray& text) {
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    DetachedSignature signature;
    // Only CodeSignatureError ends an input quietly; any other exception aborts.
    if (!fuzz::returnsOrRaises<CodeSignatureError>(
            "decodeDetachedSignature", [&] { signature = decodeDetachedSignature(bytes); }))
        return 0;
    // These sizes must hold for every signature the reader accepts, whatever bytes it came from.
    fuzz::check(signature.publicKey.size() == 32, "a public key is not 32 bytes");
    fuzz::check(signature.signature.size() == 64, "a signature is not 64 bytes");
    fuzz::check(signature.sha256Hex.size() == 64 && isLowerHex(signature.sha256Hex),
                "a digest is not 64 lower-case hex digits",
                QString::fromLatin1(signature.sha256Hex));

    // The second reading must succeed and match the first in all four fields. The algorithm is
    // always written as "ed25519", so it is not compared.
    const std::string text = written(signature);
    DetachedSignature again;
    fuzz::check(fuzz::returnsOrRaises<CodeSignatureError>(
                    "decodeDetachedSignature (again)",
                    [&] { again = decodeDetachedSignature(QByteArrayView(text)); }),
                "a written signature does not read back", QString::fromStdString(text));
    fuzz::check(again.publisher == signature.publisher && again.publicKey == signature.publicKey &&
                    again.sha256Hex == signature.sha256Hex &&
                    again.signature == signature.signature,
                "a written signature reads back as another", QString::fromStdString(text));

    // The input checked against itself, with the signature's own publisher and key as the trust.
    // Success and CodeSignatureError both end quietly; anything else aborts.
    fuzz::returnsOrRaises<CodeSignatureError>("checkDetachedSignature", [&] {
        checkDetachedSignature(bytes, signature,
                               InstallerTrust{.expectedPublisher = signature.publisher,
                                              .publicKey = signature.publicKey});
    });
    return 0;
}
