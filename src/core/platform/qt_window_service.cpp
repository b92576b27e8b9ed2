#include "core/platform/qt_window_service.h"

#include "core/platform/window_activation.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace zorvek {

QtWindowService::QtWindowService(QWindow* window, QObject* parent)
    : QObject(parent) {
    attach(window);
}

QtWindowService::~QtWindowService() {
    if (window_)
        window_->removeEventFilter(this);
}

void QtWindowService::attach(QWindow* window) {
    if (window_ == window)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

bool QtWindowService::initialise() {
    if (!window_)
        return false;
    window_->create();
    return window_->handle() != nullptr;
}

void QtWindowService::addListener(WindowListener* listener) {
    if (listener != nullptr && std::ranges::find(listeners_, listener) == listeners_.end())
        listeners_.push_back(listener);
}

void QtWindowService::removeListener(WindowListener* listener) {
    std::erase(listeners_, listener);
}

void QtWindowService::setPreventClose(bool prevent) {
    preventClose_ = prevent;
}

void QtWindowService::show() {
    if (!window_)
        return;
    if (window_->windowStates().testFlag(Qt::WindowMinimized))
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
    window_->show();
}

void QtWindowService::focus() {
    if (window_)
        bringToFront(*window_);
}

void QtWindowService::destroy() {
    if (!window_)
        return;
    if (inCloseEvent_) {
        // Asked by a listener while a close request is being delivered: letting that request
        // through is what closes the window (a nested close() would be a no-op inside it).
        destroyRequested_ = true;
        return;
    }
    destroying_ = true;
    // close() lets the application quit as it does when the user closes its last window; a
    // window that refuses to close (a child window) still loses its native window.
    if (!window_->close() && window_)
        window_->destroy();
    destroying_ = false;
}

bool QtWindowService::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || destroying_)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::Close:
        inCloseEvent_ = true;
        destroyRequested_ = false;
        notify(WindowEvent::closeRequested);
        inCloseEvent_ = false;
        if (destroyRequested_) {
            event->accept();
            break;
        }
        if (preventClose_) {
            // Ignored, not only filtered: close() then reports that the window stayed open.
            event->ignore();
            return true;
        }
        break;
    case QEvent::FocusIn:
        notify(WindowEvent::focused);
        break;
    case QEvent::FocusOut:
        notify(WindowEvent::blurred);
        break;
    case QEvent::Show:
        notify(WindowEvent::shown);
        break;
    case QEvent::Hide:
        notify(WindowEvent::hidden);
        break;
    case QEvent::WindowStateChange: {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
        const bool isMinimized = window_->windowStates().testFlag(Qt::WindowMinimized);
        if (isMinimized && !wasMinimized)
            notify(WindowEvent::minimized);
        else if (wasMinimized && !isMinimized)
            notify(WindowEvent::restored);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void QtWindowService::notify(WindowEvent event) {
    // A listener may add or remove listeners, or destroy the window, while being told.
    const std::vector<WindowListener*> snapshot = listeners_;
    for (WindowListener* listener : snapshot) {
        if (std::ranges::find(listeners_, listener) != listeners_.end())
            listener->onWindowEvent(event);
    }
}

} // namespace zorvek
