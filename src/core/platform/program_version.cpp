/*
 * Return the build-defined ZORVEK_VERSION and ZORVEK_BUILD_NUMBER string-literal macros as
 * QStrings.
 */
#include "core/platform/program_version.h"

namespace zorvek {

QString programVersion() {
    return QStringLiteral(ZORVEK_VERSION);
}

QString programBuildNumber() {
    return QStringLiteral(ZORVEK_BUILD_NUMBER);
}

} // namespace zorvek
