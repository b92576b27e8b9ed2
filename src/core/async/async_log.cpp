/*
 * Defines the lcAsync logging category declared in the header.
 */
#include "core/async/async_log.h"

namespace zorvek {

Q_LOGGING_CATEGORY(lcAsync, "zorvek.async")

} // namespace zorvek
