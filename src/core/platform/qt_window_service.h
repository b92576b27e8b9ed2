#pragma once

#include "core/platform/window_service.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <vector>

namespace zorvek {

// WindowService over a QWindow (the QQuickWindow of the QML root in the program). It watches the
// window's events through an event filter, which is where a close request is turned away while
// prevent-close is on.
class QtWindowService final : public QObject, public WindowService {
    Q_OBJECT

public:
    explicit QtWindowService(QWindow* window = nullptr, QObject* parent = nullptr);
    ~QtWindowService() override;

    // Works on `window` from now on (nullptr: on none); the prevent-close setting carries over.
    void attach(QWindow* window);
    QWindow* window() const { return m_window; }

    bool initialise() override;
    void addListener(WindowListener* listener) override;
    void removeListener(WindowListener* listener) override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override { return m_preventClose; }
    void show() override;
    void focus() override;
    void destroy() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notify(WindowEvent event);

    QPointer<QWindow> m_window;
    std::vector<WindowListener*> m_listeners;
    bool m_preventClose = false;
    bool m_destroying = false;
    bool m_inCloseEvent = false;
    bool m_destroyRequested = false;
};

} // namespace zorvek
