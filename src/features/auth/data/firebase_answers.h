#pragma once

#include "features/auth/data/auth_user.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zorvek::firebaseAnswers {

// The signed-in users in the answers of the sign-in service, read and checked in full. Each
// throws JsonDecodeError for an answer that is not a JSON object with the members it needs (a
// lifetime that is not a whole number of seconds from 0 to ten years included). `now` is when the
// answer came; the user's token expires that many seconds later.

// accounts:signInWithPassword.
AuthUser passwordSignIn(const QByteArray& body, const QDateTime& now);

// The token endpoint's refresh: new tokens for `before`, who keeps email, name and provider.
AuthUser refreshed(const QByteArray& body, const AuthUser& before, const QDateTime& now);

// accounts:signInWithIdp; `fallbackEmail` stands in for an email the answer lacks or leaves empty.
AuthUser idpSignIn(const QByteArray& body, const QString& fallbackEmail, const QString& providerId,
                   const QDateTime& now);

} // namespace zorvek::firebaseAnswers
