#include "id_tokens.h"

#include "standin_process.h"

#include <QDateTime>

namespace zorvek::test {

namespace {

QByteArray base64Url(const std::string& text) {
    return QByteArray::fromStdString(text).toBase64(QByteArray::Base64UrlEncoding |
                                                    QByteArray::OmitTrailingEquals);
}

} // namespace

// All claims exist before adjust runs, so adjust can overwrite or erase any of them, such as exp
// for an expired token. For example, at now = 1000 the token carries iat 1000 and exp 4600.
QByteArray emulatorToken(const QString& uid, const std::function<void(Json& claims)>& adjust) {
    const long long now = QDateTime::currentSecsSinceEpoch();
    const std::string project = StandinProcess::project;
    Json claims = {{"iss", "https://securetoken.google.com/" + project},
                   {"aud", project},
                   {"auth_time", now},
                   {"user_id", uid.toStdString()},
                   {"sub", uid.toStdString()},
                   {"iat", now},
                   {"exp", now + 3600},
                   {"email", uid.toStdString() + "@contract.test"}};
    if (adjust)
        adjust(claims);
    const Json header = {{"alg", "none"}, {"typ", "JWT"}};
    // The trailing dot gives an empty third segment, so the token splits into the three parts
    // jwtClaims requires.
    return base64Url(header.dump()) + '.' + base64Url(claims.dump()) + '.';
}

Headers gatewayHeaders(const QString& uid, const QByteArray& token) {
    return {{"Authorization", "Bearer " + token}, {"FirebaseUID", uid.toUtf8()}};
}

Headers gatewayHeaders(const QString& uid) {
    return gatewayHeaders(uid, emulatorToken(uid));
}

// Only the middle segment is decoded and no signature is checked, so any text with exactly two
// dots and a JSON payload yields claims.
Json jwtClaims(const QByteArray& token) {
    const QList<QByteArray> parts = token.split('.');
    if (parts.size() != 3)
        return Json::value_t::discarded;
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // A payload that is not valid base64url returns discarded. Parsing with exceptions off does
    // the same for a non-JSON payload.
    if (!decoded)
        return Json::value_t::discarded;
    return Json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr, false);
}

} // namespace zorvek::test
