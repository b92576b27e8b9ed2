/*
 * Turns a failure into banner text: a null error or an empty message gives the generic sentence,
 * and any other message loses a leading "Exception: ".
 */
#include "features/auth/presentation/friendly_error.h"

#include "core/async/async_error.h"
#include "features/auth/data/auth_messages.h"

namespace zorvek {

QString friendlyError(const AsyncError* error) {
    if (error == nullptr || error->message.isEmpty())
        return QString(authMessages::somethingWentWrong);
    return friendlyError(error->message);
}

QString friendlyError(const QString& message) {
    static const QLatin1StringView prefix("Exception: ");
    // Only the very start is checked: "Exception: Wrong password" becomes "Wrong password", while
    // "Error. Exception: x" stays as it is.
    return message.startsWith(prefix) ? message.sliced(prefix.size()) : message;
}

} // namespace zorvek
