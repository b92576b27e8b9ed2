#pragma once

#include "features/app_container/app_container.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace zorvek::screenshots {

// The program's window on its own container (the user's data in a temporary folder), as the
// program builds it, with the means to drive it by object names and to photograph it.
class ScreenshotSession {
public:
    ScreenshotSession(Settings settings, QDir out);
    ~ScreenshotSession();

    bool start();
    AppContainer& container() { return *m_container; }
    QQuickWindow& window() { return *m_window; }
    QString scratch(const QString& name) const { return m_dir.filePath(name); }

    // The first item named `objectName`, in the item tree (where delegates hang) or among
    // QObject children (where popups' contents hang).
    QQuickItem* find(const QString& objectName) const;
    bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000);
    bool waitForItem(const QString& objectName, int timeoutMs = 15000);
    // Clicks the centre of the named item; false when it is not there or not visible.
    bool click(const QString& objectName);
    void setText(const QString& objectName, const QString& text);
    // Lets animations and pending bindings settle for `ms`, then renders.
    void settle(int ms = 400);

    // Saves the window as <out>/<name>.png, as small as a lossless PNG gets; a picture still
    // larger than the budget is reduced to 256 colours. False when it could not be written.
    bool shoot(const QString& name);

private:
    QTemporaryDir m_dir;
    QDir m_out;
    std::unique_ptr<AppContainer> m_container;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

} // namespace zorvek::screenshots
