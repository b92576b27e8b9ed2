#include "core/platform/window_activation.h"

#include <QWindow>

namespace zorvek {

void bringToFront(QWindow& window) {
    restoreAndRaise(window);
    // X11 and Wayland window managers decide about focus stealing; this is the polite request.
    window.requestActivate();
}

} // namespace zorvek
