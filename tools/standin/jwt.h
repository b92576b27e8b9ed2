#pragma once

#include "json.h"

#include <QByteArray>

#include <optional>

namespace zorvek::standin {

// The two JSON parts of a JSON Web Token. Nothing here checks a signature: the Auth emulator
// signs nothing, and the identity tokens the stand-in's OAuth pages hand out are unsigned too.
struct Jwt {
    Json header;
    Json claims;

    // "header.claims." with alg "none"; what the emulator issues and signInWithIdp accepts.
    static QByteArray makeUnsigned(const Json& claims);
    // Decodes the first two base64url parts of "a.b.c" (the third may be empty). None when the
    // token has not three parts or a part is not a base64url-encoded JSON object.
    static std::optional<Jwt> decode(QByteArrayView token);
};

QByteArray base64Url(const QByteArray& bytes);

} // namespace zorvek::standin
