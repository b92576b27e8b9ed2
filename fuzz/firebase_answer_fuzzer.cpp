// Any bytes as an answer of the sign-in service, as Apple's "user" field and as a log line.
// Reading an answer ends in a signed-in user or in JsonDecodeError, never in anything else, and
// a user's token never expires before the answer came. The error code is read from any body
// without failing. A log line never keeps a registered secret.
#include "core/logging/log_redactor.h"
#include "core/network/json_decode_error.h"
#include "features/auth/data/apple_user.h"
#include "features/auth/data/firebase_answers.h"
#include "features/auth/data/firebase_errors.h"
#include "fuzz_checks.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

using namespace zorvek;

namespace {

const QString secret = QStringLiteral("rt-7f3a9c2e51d84b06");

void checkUser(const AuthUser& user, const QDateTime& now) {
    fuzz::check(user.expiresAt.isValid() && user.expiresAt >= now,
                "a token expires before the answer came", user.expiresAt.toString(Qt::ISODate));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'797'000'000, Qt::UTC);
    const AuthUser before{.uid = QStringLiteral("u"),
                          .email = QStringLiteral("e@x"),
                          .provider = QStringLiteral("password")};

    AuthUser user;
    if (fuzz::returnsOrRaises<JsonDecodeError>(
            "passwordSignIn", [&] { user = firebaseAnswers::passwordSignIn(body, now); }))
        checkUser(user, now);
    if (fuzz::returnsOrRaises<JsonDecodeError>(
            "refreshed", [&] { user = firebaseAnswers::refreshed(body, before, now); })) {
        checkUser(user, now);
        fuzz::check(user.email == before.email && user.provider == before.provider,
                    "a refresh changed who the user is");
    }
    if (fuzz::returnsOrRaises<JsonDecodeError>("idpSignIn", [&] {
            user = firebaseAnswers::idpSignIn(body, QStringLiteral("fallback@x"),
                                              QStringLiteral("apple.com"), now);
        })) {
        checkUser(user, now);
        fuzz::check(!user.email.isEmpty(), "an IdP sign-in without an email");
    }

    fuzz::returnsOrRaises<>("firebaseErrorCode", [&] { (void)firebaseErrorCode(body); });
    const QString text = QString::fromUtf8(body);
    fuzz::returnsOrRaises<>("readAppleUser", [&] { (void)readAppleUser(text); });

    static LogRedactor redactor;
    static const bool registered = redactor.registerSecret(secret);
    fuzz::check(registered, "the secret was not registered");
    for (const QString& line : {text, text + secret, secret + text}) {
        const QString shown = redactor.redact(line);
        fuzz::check(!shown.contains(secret), "a registered secret reached the log", shown);
    }
    return 0;
}
