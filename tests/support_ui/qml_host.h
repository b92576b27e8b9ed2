#pragma once

#include "app/app_engine.h"
#include "app/item_tree.h"

#include <QByteArray>
#include <QPointF>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace zorvek::test {

// A QML window made on an engine prepared as the program prepares its own, with its required
// properties given, and the ways a user reaches its items: by objectName, also inside popups
// (which live in the window's overlay, outside their declaring item).
class QmlHost {
public:
    QmlHost() { prepareEngine(m_engine); }
    ~QmlHost() { m_window.reset(); }
    QmlHost(const QmlHost&) = delete;
    QmlHost& operator=(const QmlHost&) = delete;

    // `document` is a whole QML document whose root is a Window.
    void load(const QByteArray& document, const QVariantMap& properties) {
        QQmlComponent component(&m_engine);
        component.setData(document, QUrl(QStringLiteral("qrc:/tests/QmlHost.qml")));
        // Qt 6.4 crashes when asked to create a component that failed to compile.
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        m_window.reset(
            qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
        ASSERT_NE(m_window, nullptr) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        settle();
    }

    QQuickWindow& window() const { return *m_window; }
    // Destroys the window, before whatever it shows goes.
    void close() { m_window.reset(); }

    // Polishes and renders, so bindings, positioners and popups have caught up.
    void settle() const {
        if (m_window)
            m_window->grabWindow();
    }

    QQuickItem* find(const QString& objectName) const {
        return m_window ? findItemInTree(m_window->contentItem(), objectName) : nullptr;
    }

    // Fails the test unless the item is visible and enabled, then clicks its centre.
    void click(const QString& objectName) const {
        settle();
        QQuickItem* item = find(objectName);
        ASSERT_NE(item, nullptr) << objectName.toStdString();
        ASSERT_TRUE(item->isVisible()) << objectName.toStdString();
        ASSERT_TRUE(item->isEnabled()) << objectName.toStdString();
        clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
    }

    void clickAt(QPointF scenePoint) const {
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, scenePoint.toPoint());
        settle();
    }

    void setText(const QString& objectName, const QString& text) const {
        QQuickItem* item = find(objectName);
        ASSERT_NE(item, nullptr) << objectName.toStdString();
        item->setProperty("text", text);
    }

    QVariant property(const QString& objectName, const char* name) const {
        QQuickItem* item = find(objectName);
        return item ? item->property(name) : QVariant();
    }
    QString text(const QString& objectName) const {
        QQuickItem* item = find(objectName);
        return item ? item->property("text").toString()
                    : QStringLiteral("<missing %1>").arg(objectName);
    }
    // Shown: the item and all its ancestors are visible.
    bool visible(const QString& objectName) const {
        QQuickItem* item = find(objectName);
        return item && item->isVisible();
    }
    bool enabled(const QString& objectName) const {
        QQuickItem* item = find(objectName);
        return item && item->isEnabled();
    }

    static QRectF sceneRect(const QQuickItem& item) {
        return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    }

private:
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

} // namespace zorvek::test
