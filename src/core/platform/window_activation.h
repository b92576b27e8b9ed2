#pragma once

class QWindow;

namespace zorvek {

// Raises `window` above the others and activates it, restoring it first when minimised. The OS
// may still refuse to take the focus from another program; the window is raised either way.
void bringToFront(QWindow& window);

// The part of bringToFront() that every OS shares: un-minimise, show and raise.
void restoreAndRaise(QWindow& window);

} // namespace zorvek
