/*
 * Restores a minimised window, then shows and raises it, as the first step of bringing it forward.
 */
#include "core/platform/window_activation.h"

#include <QWindow>

namespace zorvek {

void restoreAndRaise(QWindow& window) {
    // Only the minimised flag is cleared, so a maximised window comes back maximised.
    if (window.windowStates().testFlag(Qt::WindowMinimized))
        window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
}

} // namespace zorvek
