#pragma once

namespace zorvek {

enum class WindowEvent {
    // The user (or the OS) asked to close the window. With prevent-close on, the window stays
    // open and this event is the only effect.
    closeRequested,
    focused,
    blurred,
    shown,
    hidden,
    minimized,
    restored,
};

class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowEvent(WindowEvent event) = 0;
};

} // namespace zorvek
