#include "core/platform/window_activation.h"

#include <QWindow>

namespace zorvek {

void bringToFront(QWindow& window) {
    if (window.windowStates().testFlag(Qt::WindowMinimized))
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    // X11 and Wayland window managers decide about focus stealing; this is the polite request.
    window.requestActivate();
}

} // namespace zorvek
