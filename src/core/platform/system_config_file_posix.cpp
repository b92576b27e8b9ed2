#include "core/platform/app_paths.h"

namespace zorvek {

// A package installs the program into /usr/bin and its configuration, as a conffile, here.
QString systemConfigFile() {
    return QStringLiteral("/etc/zorvek-uploader/zorvek-uploader.json");
}

} // namespace zorvek
