#pragma once

#include <QByteArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

// Loads QML into a window of its own on an engine prepared as the program prepares its own, and
// finds items by objectName. For geometry and look checks of single components.
class QmlWindow {
public:
    // `qml` is the body of a Window (without imports); it is shown and rendered once.
    explicit QmlWindow(const QByteArray& body, int width = 640, int height = 400);
    ~QmlWindow();

    bool isValid() const { return m_window != nullptr; }
    QQuickWindow& window() const { return *m_window; }

    template <typename T = QQuickItem>
    T* find(const char* objectName) const {
        return m_window ? m_window->findChild<T*>(QLatin1String(objectName)) : nullptr;
    }

    // The item's rectangle in window coordinates.
    static QRectF sceneRect(const QQuickItem& item);

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};
