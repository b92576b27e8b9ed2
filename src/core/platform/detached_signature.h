#pragma once

#include "core/platform/installer_trust.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zorvek {

// The detached signature published beside an installer ("{file}.sig"), a JSON object:
//     {"publisher": text, "algorithm": "ed25519", "publicKey": base64 of 32 bytes,
//      "sha256": 64 hex digits of the file, "signature": base64 of 64 bytes}
// The signature is Ed25519 over "zorvek-installer-signature-v1\n{publisher}\n{sha256 hex}\n",
// so the publisher is covered by it. The publicKey member is informative only: a check trusts the
// configured key, never the one the document brings along.
struct DetachedSignature {
    QString publisher;
    QByteArray publicKey; // raw, 32 bytes
    QByteArray sha256Hex; // lower case
    QByteArray signature; // raw, 64 bytes
};

// Reads a signature document. Pure: bytes in, value out; throws CodeSignatureError naming the
// member that is missing or malformed (anything but the shape above, or more than 64 KiB).
DetachedSignature decodeDetachedSignature(QByteArrayView bytes);

// Checks that `fileBytes` are what `signature` signs, that it verifies with the trusted key, and
// that its publisher is the expected one. Throws CodeSignatureError saying which check failed.
void checkDetachedSignature(QByteArrayView fileBytes, const DetachedSignature& signature,
                            const InstallerTrust& trust);

// The decoded configuration value of an installer public key: standard base64 of 32 bytes.
// Empty when the text is not that.
QByteArray decodeInstallerPublicKey(const QString& base64);

} // namespace zorvek
