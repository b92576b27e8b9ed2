/*
 * Turns a failed Firebase Authentication response into text for the user or for the console.
 * firebaseErrorCode pulls the code out of the JSON body, and normalizeFirebaseError maps that code
 * through a fixed table, falling back on the transport failure kind. describeHttpFailure formats
 * the same response for log lines.
 */
#include "features/auth/data/firebase_errors.h"

#include "core/logging/log.h"
#include "features/auth/data/auth_messages.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace zorvek {

std::optional<QString> firebaseErrorCode(const QByteArray& body) {
    // Passing false for allow_exceptions makes an empty or malformed body parse to a discarded
    // value instead of throwing, so the object check below turns it into nullopt.
    const nlohmann::json parsed = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto error = parsed.find("error");
    if (error == parsed.end() || !error->is_object())
        return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string())
        return std::nullopt;
    return QString::fromStdString(message->get<std::string>());
}

QString normalizeFirebaseError(const HttpResponse& failure) {
    const std::optional<QString> code = firebaseErrorCode(failure.body);
    consoleLine(QStringLiteral("[AuthRepository] Firebase error code: ") +
                code.value_or(QStringLiteral("null")));

    // Several codes share one sentence, so this is an ordered list of pairs rather than a map;
    // with eight entries a linear scan is enough.
    static constexpr std::array<std::pair<QLatin1StringView, QLatin1StringView>, 8> table{{
        {QLatin1StringView("INVALID_LOGIN_CREDENTIALS"), authMessages::invalidCredentials},
        {QLatin1StringView("EMAIL_NOT_FOUND"), authMessages::invalidCredentials},
        {QLatin1StringView("INVALID_PASSWORD"), authMessages::invalidCredentials},
        {QLatin1StringView("USER_DISABLED"), authMessages::userDisabled},
        {QLatin1StringView("INVALID_EMAIL"), authMessages::invalidEmail},
        {QLatin1StringView("TOO_MANY_ATTEMPTS_TRY_LATER"), authMessages::tooManyAttempts},
        {QLatin1StringView("RESET_PASSWORD_EXCEED_LIMIT"), authMessages::tooManyAttempts},
        {QLatin1StringView("NETWORK_REQUEST_FAILED"), authMessages::noConnection},
    }};
    // Skipped when the body had no usable code, so such a failure goes straight to the transport
    // check.
    if (code) {
        for (const auto& [known, message] : table) {
            if (*code == known)
                return QString(message);
        }
    }
    // A known code wins over the transport kind. The kind is optional, so an unset one matches
    // neither value and ends in the general sentence.
    if (failure.failure == HttpFailureKind::connectionError ||
        failure.failure == HttpFailureKind::connectionTimeout)
        return QString(authMessages::noConnection);
    return QString(authMessages::somethingWentWrong);
}

QString describeHttpFailure(const HttpResponse& failure) {
    // An unset kind is named as unknown. For example, a failure with status 504 and message
    // "gateway" reads "<kind name> [504]: gateway"; with no status and an empty message only the
    // kind name is left.
    QString text = failureKindName(failure.failure.value_or(HttpFailureKind::unknown));
    if (failure.status)
        text += QStringLiteral(" [%1]").arg(*failure.status);
    if (!failure.failureMessage.isEmpty())
        text += QStringLiteral(": ") + failure.failureMessage;
    return text;
}

} // namespace zorvek
