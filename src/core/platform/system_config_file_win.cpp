#include "core/platform/app_paths.h"

namespace zorvek {

// The installer puts the configuration file beside the program; there is no system-wide one.
QString systemConfigFile() {
    return {};
}

} // namespace zorvek
