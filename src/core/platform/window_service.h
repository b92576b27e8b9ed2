#pragma once

#include "core/platform/window_listener.h"

namespace zorvek {

// What the application root does with its main window. All calls are synchronous and belong on
// the UI thread.
class WindowService {
public:
    virtual ~WindowService() = default;

    // Makes sure the native window exists; false when there is no window to work on.
    virtual bool initialise() = 0;

    // Listeners are not owned; one that is going away removes itself first. Adding a listener
    // twice or removing an unknown one does nothing.
    virtual void addListener(WindowListener* listener) = 0;
    virtual void removeListener(WindowListener* listener) = 0;

    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;

    virtual void show() = 0;
    // Brings the window to the front and gives it the keyboard focus.
    virtual void focus() = 0;
    // Closes the window for good, whatever prevent-close says; listeners hear nothing of it.
    virtual void destroy() = 0;
};

} // namespace zorvek
