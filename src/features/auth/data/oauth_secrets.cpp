/*
 * Makes the random values and hashes for browser sign-in: state tokens, Apple's nonce, and the
 * PKCE verifier and challenge. All random bytes come from QRandomGenerator::system, and all hashes
 * are SHA-256.
 */
#include "features/auth/data/oauth_secrets.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace zorvek::oauthSecrets {

namespace {

QByteArray secureRandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    // bounded(256) yields 0 to 255, so each draw fills one whole byte.
    for (char& byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

QString randomPart() {
    return QString::fromLatin1(secureRandomBytes(16).toBase64(QByteArray::Base64UrlEncoding));
}

QString stateToken(quint16 port) {
    return QString::number(port) + u':' + randomPart();
}

QString hashedNonce(const QString& rawNonce) {
    return QString::fromLatin1(sha256(rawNonce.toUtf8()).toHex());
}

QString codeVerifier() {
    return QString::fromLatin1(secureRandomBytes(32).toBase64(QByteArray::Base64UrlEncoding |
                                                              QByteArray::OmitTrailingEquals));
}

QString codeChallenge(const QString& verifier) {
    return QString::fromLatin1(
        sha256(verifier.toLatin1())
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace zorvek::oauthSecrets
