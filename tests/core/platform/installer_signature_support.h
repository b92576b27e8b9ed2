/*
 * Creates an Ed25519 key pair with libsodium and produces the JSON signature document the
 * installer launcher reads from the .sig file. The signed text is a fixed first line, the
 * publisher and the hex SHA-256 of the installer's bytes, each ending in a newline; changing the
 * bytes or the publisher therefore breaks the signature.
 */
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <sodium.h>

#include <nlohmann/json.hpp>

namespace zorvek::test {

// An Ed25519 key pair and the signature documents the stand-in publishes beside an installer.
struct SigningKey {
    // Sized by libsodium's constants and left uninitialised until crypto_sign_keypair fills them
    // in the constructor.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);

    SigningKey() {
        // sodium_init must succeed before any other libsodium call.
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not be initialised");
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }

    nlohmann::json document(const QByteArray& bytes, const QString& publisher) const {
        const QByteArray sha256 =
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        const QByteArray text =
            "zorvek-installer-signature-v1\n" + publisher.toUtf8() + '\n' + sha256 + '\n';
        QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(text.constData()),
                             static_cast<unsigned long long>(text.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        // The document carries the public key and hash alongside the base64 signature.
        return {{"publisher", publisher.toStdString()},
                {"algorithm", "ed25519"},
                {"publicKey", publicKey.toBase64().toStdString()},
                {"sha256", sha256.toStdString()},
                {"signature", signature.toBase64().toStdString()}};
    }
};

} // namespace zorvek::test
