#pragma once

#include <QByteArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

// Loads QML into a window of its own on an engine prepared as the program prepares its own, and
// finds items by objectName. For geometry and look checks of single components.
class QmlWindow {
public:
    // `qml` is the body of a Window (without imports); it is shown and rendered once.
    explicit QmlWindow(const QByteArray& body, int width = 640, int height = 400);
    // The same with initial values for the Window's own properties, which the body declares
    // (for example `required property DashboardViewModel dashboard`).
    QmlWindow(const QByteArray& body, const QVariantMap& properties, int width = 640,
              int height = 400);
    ~QmlWindow();

    bool isValid() const { return m_window != nullptr; }
    QQuickWindow& window() const { return *m_window; }

    // Looks among the window's QObject children first, then through the item tree, where the
    // delegates of views and repeaters hang.
    template <typename T = QQuickItem>
    T* find(const char* objectName) const {
        if (!m_window)
            return nullptr;
        if (T* found = m_window->findChild<T*>(QLatin1String(objectName)))
            return found;
        return qobject_cast<T*>(findInTree(m_window->contentItem(), QLatin1String(objectName)));
    }

    // The first item named `objectName` at or below `root`, depth first.
    static QQuickItem* findInTree(QQuickItem* root, QLatin1String objectName);

    // The item's rectangle in window coordinates.
    static QRectF sceneRect(const QQuickItem& item);

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
