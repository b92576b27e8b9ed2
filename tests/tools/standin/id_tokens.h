#pragma once

#include "http_exchange.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace zorvek::test {

// An ID token as the Auth emulator issues it (unsigned, alg "none") for `uid` in the contract
// tests' project, valid for an hour; `adjust` may change the claims first.
QByteArray emulatorToken(const QString& uid, const std::function<void(Json& claims)>& adjust = {});

// "Authorization: Bearer <token>" and "FirebaseUID: <uid>".
Headers gatewayHeaders(const QString& uid, const QByteArray& token);
Headers gatewayHeaders(const QString& uid);

// The claims of a JWT, or a discarded value.
Json jwtClaims(const QByteArray& token);

} // namespace zorvek::test
