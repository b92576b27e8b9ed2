#include "core/platform/display.h"

namespace zorvek {

// Every interactive Windows session has a desktop to draw on.
bool hasDisplay(const QProcessEnvironment& /*environment*/) {
    return true;
}

QString noDisplayReason(const QProcessEnvironment& /*environment*/) {
    return {};
}

} // namespace zorvek
