/*
 * Builds a test window by wrapping a QML body in a generated Window with fixed imports, a white
 * background and the given size, and provides the geometry and name lookups the UI tests use.
 */
#include "qml_window.h"

#include "app/app_engine.h"

#include <QQmlComponent>
#include <QTest>

#include <gtest/gtest.h>

QmlWindow::QmlWindow(const QByteArray& body, int width, int height)
    : QmlWindow(body, QVariantMap(), width, height) {}

QmlWindow::QmlWindow(const QByteArray& body, const QVariantMap& properties, int width, int height) {
    zorvek::prepareEngine(m_engine);
    QQmlComponent component(&m_engine);
    // The body is spliced directly into the Window text, so it must be valid inside a Window; the
    // qrc URL gives the component its location.
    component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Zorvek\nWindow {\n"
                      "width: " +
                          QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                          "; visible: true; color: \"white\"\n" + body + "\n}\n",
                      QUrl(QStringLiteral("qrc:/tests/QmlWindow.qml")));
    // If creation fails, the errors are reported as a non-fatal test failure and m_window stays
    // null, which isValid reports.
    m_window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    if (!m_window) {
        ADD_FAILURE() << component.errorString().toStdString();
        return;
    }
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    // A grab polishes and renders, so positioners have placed their children.
    m_window->grabWindow();
}

QmlWindow::~QmlWindow() = default;

QRectF QmlWindow::sceneRect(const QQuickItem& item) {
    return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
}

// Depth first, children in childItems order; returns the first match, or null for a null root.
QQuickItem* QmlWindow::findInTree(QQuickItem* root, QLatin1String objectName) {
    if (root == nullptr)
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findInTree(child, objectName))
            return found;
    return nullptr;
}
