#pragma once

#include <QString>

namespace zorvek {

// The program's own version ("1.0.0") and its build number ("7"), both set once in the top
// CMakeLists.txt, which the package takes its version from too.
QString programVersion();
QString programBuildNumber();

} // namespace zorvek
