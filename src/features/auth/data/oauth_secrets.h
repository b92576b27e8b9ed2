#pragma once

#include <QByteArray>
#include <QString>

namespace zorvek::oauthSecrets {

// 16 bytes from the system's secure random source in URL-safe base64 with padding (24
// characters): the random part of a state token and Apple's raw nonce.
QString randomPart();

// "{port}:{random}": the relay reads the port before the first ":" to find the listener.
QString stateToken(quint16 port);

// Apple's hashed nonce: SHA-256 of the raw nonce's UTF-8 bytes in 64 lowercase hex digits.
QString hashedNonce(const QString& rawNonce);

// A PKCE code verifier (RFC 7636): 32 secure random bytes in URL-safe base64 without padding,
// 43 characters of the unreserved set.
QString codeVerifier();

// The S256 challenge of a verifier: URL-safe base64 without padding of SHA-256 of its ASCII.
QString codeChallenge(const QString& verifier);

} // namespace zorvek::oauthSecrets
