#pragma once

#include "features/app_container/app_container.h"
#include "features/dashboard/presentation/dashboard_view_model.h"
#include "support/local_stack.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zorvek::test {

// The program's window on the running local stack, on a container of its own whose user data
// lives in a temporary folder, driven through its QML by object names.
class WindowStackFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The first item named `name` in the window's item tree (where delegates and open popups
    // hang), or at or below `root`.
    QQuickItem* find(const char* name) const;
    static QQuickItem* findIn(QQuickItem* root, const char* name);
    // Whether the item and every item above it are visible and not fully transparent.
    static bool shown(const QQuickItem* item);
    bool waitForItem(const char* name, int ms = 20000) const;
    void click(const char* name) const;
    void click(QQuickItem* item) const;

    // Signs the stack's demo account in through the login form and waits for the dashboard.
    void signInDemo();
    // Opens the picker from the album field of the tab on show, searches for `search`, chooses
    // the section shown as `sectionItem` and saves.
    void pickSection(const QString& search, const char* sectionItem);
    DashboardViewModel* dashboard() const;
    // The labels the strip shows, in order.
    QStringList stripLabels() const;

    QTemporaryDir dir;
    std::optional<LocalStack> stack;
    bool quitOnLastWindowClosed = true;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

} // namespace zorvek::test
