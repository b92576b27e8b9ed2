/*
 * Encodes and decodes unsigned JSON Web Tokens. makeUnsigned joins the base64url-encoded header
 * and claims with dots and ends with an empty third part. decode splits a token into exactly three
 * parts and parses the first two as JSON objects, ignoring the third.
 */
#include "jwt.h"

#include <QList>

namespace zorvek::standin {

namespace {

std::optional<Json> decodePart(QByteArrayView part) {
    const auto decoded = QByteArray::fromBase64Encoding(
        part.toByteArray(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
                                QByteArray::AbortOnBase64DecodingErrors);
    // Invalid base64url, or a part that decodes to nothing, is refused before any parsing.
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    // Parsing without exceptions gives a discarded value on bad JSON, which the object test below
    // rejects.
    Json document = Json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr,
                                /*allow_exceptions=*/false);
    if (!document.is_object())
        return std::nullopt;
    return document;
}

} // namespace

QByteArray base64Url(const QByteArray& bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray Jwt::makeUnsigned(const Json& claims) {
    const Json header = {{"alg", "none"}, {"typ", "JWT"}};
    return base64Url(QByteArray::fromStdString(header.dump())) + '.' +
           base64Url(QByteArray::fromStdString(claims.dump())) + '.';
}

std::optional<Jwt> Jwt::decode(QByteArrayView token) {
    // split keeps empty pieces, so "a.b." yields three parts, while "a.b" or "a.b.c.d" is refused.
    const QList<QByteArray> parts = token.toByteArray().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    std::optional<Json> header = decodePart(parts[0]);
    std::optional<Json> claims = decodePart(parts[1]);
    if (!header || !claims)
        return std::nullopt;
    return Jwt{.header = std::move(*header), .claims = std::move(*claims)};
}

} // namespace zorvek::standin
