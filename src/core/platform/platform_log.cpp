/*
 * Defines lcPlatform under the "zorvek.platform" name used by logging rules.
 */
#include "core/platform/platform_log.h"

namespace zorvek {

Q_LOGGING_CATEGORY(lcPlatform, "zorvek.platform")

} // namespace zorvek
