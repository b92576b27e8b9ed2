/*
 * Turns the sign-in service's raw answer bodies into AuthUser values. decodeObject parses each
 * body and insists on a JSON object, expiry turns the text lifetime into an absolute time from the
 * caller's now, and each public function maps its answer's member names onto AuthUser fields. The
 * refresh answer uses snake_case names and keeps email, name and provider from the previous user,
 * while the IdP answer can take a fallback email.
 */
#include "features/auth/data/firebase_answers.h"

#include "core/network/json_decode_error.h"
#include "core/network/json_fields.h"

#include <nlohmann/json.hpp>
#include <string>

namespace zorvek::firebaseAnswers {

namespace {

// Far beyond any token's life (an hour), and far below what a date can be moved by.
constexpr qint64 longestLifetimeSeconds = qint64{10} * 366 * 24 * 3600;

nlohmann::json decodeObject(const QByteArray& body) {
    // With exceptions turned off, bad JSON gives a discarded value instead of throwing, so every
    // malformed answer ends as JsonDecodeError.
    const nlohmann::json parsed = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (parsed.is_discarded())
        throw JsonDecodeError("the answer is not JSON");
    return jsonFields::expectObject(parsed, "the answer");
}

// A lifetime in whole seconds, sent as text ("3600"), as the moment it ends.
QDateTime expiry(const nlohmann::json& answer, const char* key, const QDateTime& now) {
    const QString text = jsonFields::requiredString(answer, key);
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    // The bound is 10*366*24*3600 = 316,224,000 seconds. For example, "3600" gives now plus one
    // hour, while "-5" and "3600.5" are rejected.
    if (!ok || seconds < 0 || seconds > longestLifetimeSeconds)
        throw JsonDecodeError(std::string("member \"") + key + "\" is not a number of seconds");
    return now.addSecs(seconds);
}

} // namespace

AuthUser passwordSignIn(const QByteArray& body, const QDateTime& now) {
    const nlohmann::json answer = decodeObject(body);
    return AuthUser{
        .uid = jsonFields::requiredString(answer, "localId"),
        .email = jsonFields::requiredString(answer, "email"),
        .displayName = jsonFields::nullableString(answer, "displayName"),
        .provider = QStringLiteral("password"),
        .idToken = jsonFields::requiredString(answer, "idToken"),
        .refreshToken = jsonFields::requiredString(answer, "refreshToken"),
        .expiresAt = expiry(answer, "expiresIn", now),
    };
}

AuthUser refreshed(const QByteArray& body, const AuthUser& before, const QDateTime& now) {
    const nlohmann::json answer = decodeObject(body);
    return AuthUser{
        .uid = jsonFields::requiredString(answer, "user_id"),
        .email = before.email,
        .displayName = before.displayName,
        .provider = before.provider,
        .idToken = jsonFields::requiredString(answer, "id_token"),
        .refreshToken = jsonFields::requiredString(answer, "refresh_token"),
        .expiresAt = expiry(answer, "expires_in", now),
    };
}

AuthUser idpSignIn(const QByteArray& body, const QString& fallbackEmail, const QString& providerId,
                   const QDateTime& now) {
    const nlohmann::json answer = decodeObject(body);
    // A missing, null or empty email gives fallbackEmail below, which may itself be empty.
    const QString email = jsonFields::nullableString(answer, "email").value_or(QString());
    return AuthUser{
        .uid = jsonFields::requiredString(answer, "localId"),
        .email = email.isEmpty() ? fallbackEmail : email,
        .displayName = jsonFields::nullableString(answer, "displayName"),
        .provider = providerId,
        .idToken = jsonFields::requiredString(answer, "idToken"),
        .refreshToken = jsonFields::requiredString(answer, "refreshToken"),
        .expiresAt = expiry(answer, "expiresIn", now),
    };
}

} // namespace zorvek::firebaseAnswers
