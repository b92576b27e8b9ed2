#pragma once

class QWindow;

namespace zorvek {

// Raises `window` above the others and activates it, restoring it first when minimised. The OS
// may still refuse to take the focus from another program; the window is raised either way.
void bringToFront(QWindow& window);

} // namespace zorvek
