#pragma once

#include "features/app_container/app_container.h"
#include "support/fake_http_server.h"
#include "support/recording_browser.h"

#include <QByteArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// One of the sign-in screens in a window of its own, on a container whose Firebase addresses
// point at a fake server. Items are found by objectName, clicked and typed into as a user would.
class AuthScreenFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    zorvek::Settings settings() const;
    // `component` is "LoginScreen" or "ForgotPasswordScreen"; it fills the window. Without
    // `waitForExposure` the event loop has not run yet when this returns (so the auth state is
    // still loading).
    void show(const QByteArray& component, bool waitForExposure = true);
    // Waits until the auth state has left the loading of its restore.
    void waitUntilRestored();

    QQuickItem* find(const char* objectName) const;
    // Fails the test unless the item is visible and enabled, then clicks its centre.
    void click(const char* objectName) const;
    void setText(const char* objectName, const QString& text) const;
    // Types Latin-1 `keys` into whatever has the focus.
    void type(const QString& keys) const;
    QString text(const char* objectName) const;
    QString errorText(const char* fieldName) const;
    bool visible(const char* objectName) const;
    bool enabled(const char* objectName) const;

    QTemporaryDir dir;
    zorvek::AppPaths paths;
    zorvek::test::FakeHttpServer firebase;
    // The container's system browser: what the Google and Apple buttons opened.
    zorvek::test::RecordingBrowser* browser = nullptr;
    std::unique_ptr<zorvek::AppContainer> container;
    std::unique_ptr<QObject> viewModel;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};
