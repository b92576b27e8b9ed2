#include "core/platform/window_activation.h"
#include "core/platform/windows_headers.h"

#include <QWindow>

namespace zorvek {

void bringToFront(QWindow& window) {
    restoreAndRaise(window);

    // Windows only lets the foreground program hand out the foreground. Sharing the input state
    // of the thread that owns the current foreground window for the moment of the switch is the
    // accepted way to come back to front, e.g. after the user signed in in the browser.
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    const HWND foreground = GetForegroundWindow();
    if (foreground != hwnd) {
        const DWORD ourThread = GetCurrentThreadId();
        const DWORD foregroundThread =
            foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0;
        const bool attached = foregroundThread != 0 && foregroundThread != ourThread &&
                              AttachThreadInput(foregroundThread, ourThread, TRUE);
        if (IsIconic(hwnd))
            ShowWindow(hwnd, SW_RESTORE);
        BringWindowToTop(hwnd);
        SetForegroundWindow(hwnd);
        if (attached)
            AttachThreadInput(foregroundThread, ourThread, FALSE);
    }
    window.requestActivate();
}

} // namespace zorvek
