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
    if (m_window)
        m_window->removeEventFilter(this);
}

void QtWindowService::attach(QWindow* window) {
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool QtWindowService::initialise() {
    if (!m_window)
        return false;
    m_window->create();
    return m_window->handle() != nullptr;
}

void QtWindowService::addListener(WindowListener* listener) {
    if (listener != nullptr && std::ranges::find(m_listeners, listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void QtWindowService::removeListener(WindowListener* listener) {
    std::erase(m_listeners, listener);
}

void QtWindowService::setPreventClose(bool prevent) {
    m_preventClose = prevent;
}

void QtWindowService::show() {
    if (!m_window)
        return;
    if (m_window->windowStates().testFlag(Qt::WindowMinimized))
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
}

void QtWindowService::focus() {
    if (m_window)
        bringToFront(*m_window);
}

void QtWindowService::destroy() {
    if (!m_window)
        return;
    if (m_inCloseEvent) {
        // Asked by a listener while a close request is being delivered: letting that request
        // through is what closes the window (a nested close() would be a no-op inside it).
        m_destroyRequested = true;
        return;
    }
    m_destroying = true;
    // close() lets the application quit as it does when the user closes its last window; a
    // window that refuses to close (a child window) still loses its native window.
    if (!m_window->close() && m_window)
        m_window->destroy();
    m_destroying = false;
}

bool QtWindowService::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || m_destroying)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::Close:
        m_inCloseEvent = true;
        m_destroyRequested = false;
        notify(WindowEvent::closeRequested);
        m_inCloseEvent = false;
        if (m_destroyRequested) {
            event->accept();
            break;
        }
        if (m_preventClose) {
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
        const bool isMinimized = m_window->windowStates().testFlag(Qt::WindowMinimized);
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
    const std::vector<WindowListener*> snapshot = m_listeners;
    for (WindowListener* listener : snapshot) {
        if (std::ranges::find(m_listeners, listener) != m_listeners.end())
            listener->onWindowEvent(event);
    }
}

} // namespace zorvek
