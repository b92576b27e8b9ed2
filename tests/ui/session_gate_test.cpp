/*
 * Runs the program's main QML on its own container and checks which screen the session gate shows.
 * Empty preferences lead through the splash to login; a stored session leads through the splash to
 * the update checker holding the dashboard; tokens that cannot be unlocked lead to login with a
 * reason; a close request only destroys the window. The sign-in service URLs in the settings point
 * at a local TCP listener that only counts connections, so a test can put a bound on the calls
 * made. A test may store a session first, then calls start(); TearDown drops the engine before the
 * container its QML refers to.
 */
#include "app/app_engine.h"
#include "core/platform/json_preferences_store.h"
#include "core/platform/window_service.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/data/auth_repository.h"
#include "qml_window.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace zorvek;

namespace {

// The token expired ten minutes ago, so the stored session comes back with an expired id token.
AuthUser signedInUser() {
    return AuthUser{.uid = QStringLiteral("uid-42"),
                    .email = QStringLiteral("cleo@example.com"),
                    .provider = QStringLiteral("password"),
                    .idToken = QStringLiteral("stored-id-token"),
                    .refreshToken = QStringLiteral("stored-refresh-token"),
                    .expiresAt = QDateTime::currentDateTime().addSecs(-600)};
}

// The whole program's window on a container of its own, with the sign-in service's addresses
// pointing at a listener that counts every connection made to it.
class SessionGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved and switched off so that closing the window in the close test does not quit the
        // application; TearDown restores it.
        quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        ASSERT_TRUE(signInService.listen(QHostAddress::LocalHost));
        // Only connections are counted; nothing here reads from or replies to them.
        QObject::connect(&signInService, &QTcpServer::newConnection, [this] { ++signInCalls; });
        paths = AppPaths{.documents = dir.filePath(QStringLiteral("Documents")),
                         .temp = dir.filePath(QStringLiteral("tmp")),
                         .data = dir.filePath(QStringLiteral("data"))};
    }

    void TearDown() override {
        engine.reset();
        container.reset();
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindowClosed);
    }

    Settings settings() const {
        // Both service base URLs share the listener's port, with each service host kept as a path
        // prefix.
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(signInService.serverPort());
        Settings result;
        result.firebase.apiKey = QStringLiteral("test-key");
        result.firebase.identityToolkitBaseUrl = QUrl(base + "/identitytoolkit.googleapis.com");
        result.firebase.secureTokenBaseUrl = QUrl(base + "/securetoken.googleapis.com");
        return result;
    }

    // What an earlier run left in the preferences.
    void storeSession(const AuthUser& user) const {
        // Written through the same repository and system data protection the program uses, so
        // start() finds it as a previous run's session.
        JsonPreferencesStore store(paths.preferencesFile());
        const auto protection = createSystemDataProtection(paths);
        AuthRepository(store, *protection).persistSession(user);
    }

    void start() {
        container = std::make_unique<AppContainer>(settings(), paths);
        engine = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine);
        // The container is set as an initial property before load(), so the root object gets it
        // when it is created.
        engine->setInitialProperties(
            {{QStringLiteral("container"), QVariant::fromValue(container.get())}});
        engine->load(mainQmlUrl);
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
    }

    // The objectName of the screen the gate shows now.
    QString screen() const {
        const auto* gate = window->findChild<QQuickItem*>(QStringLiteral("sessionGate"));
        QStringList shown;
        // Only named children of sessionGate count; two named ones come back joined with '+',
        // which matches no expected name.
        for (const QQuickItem* item : gate ? gate->childItems() : QList<QQuickItem*>())
            if (!item->objectName().isEmpty())
                shown << item->objectName();
        // Exactly one screen at a time.
        return shown.size() == 1 ? shown.first() : shown.join(u'+');
    }

    bool waitForScreen(const QString& name) const {
        return QTest::qWaitFor([&] { return screen() == name; }, 5000);
    }

    // The same lookup QmlWindow::find performs, applied to the program's own window.
    template <typename T = QQuickItem>
    T* find(const char* objectName) const {
        if (T* found = window->findChild<T*>(QLatin1String(objectName)))
            return found;
        return qobject_cast<T*>(
            QmlWindow::findInTree(window->contentItem(), QLatin1String(objectName)));
    }

    QTemporaryDir dir;
    AppPaths paths;
    QTcpServer signInService;
    int signInCalls = 0;
    bool quitOnLastWindowClosed = true;
    std::unique_ptr<AppContainer> container;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow* window = nullptr;
};

TEST_F(SessionGateTest, EmptyPreferencesShowTheSplashThenTheLoginScreen) {
    start();
    EXPECT_EQ(screen(), QStringLiteral("splashScreen"));
    ASSERT_TRUE(waitForScreen(QStringLiteral("loginScreen"))) << screen().toStdString();
    EXPECT_FALSE(find("loginError")->isVisible());
    EXPECT_EQ(signInCalls, 0);
}

TEST_F(SessionGateTest, AStoredSessionShowsTheSplashThenTheDashboardWithoutSigningIn) {
    storeSession(signedInUser());
    start();
    EXPECT_EQ(screen(), QStringLiteral("splashScreen"));
    // With a stored session the gate moves on from the splash to the update checker, which wraps
    // the dashboard.
    ASSERT_TRUE(waitForScreen(QStringLiteral("updateChecker"))) << screen().toStdString();

    // The dashboard sits inside the update checker and belongs to the stored (expired) session.
    auto* dashboard = find("dashboardScreen");
    ASSERT_NE(dashboard, nullptr);
    // Two parent steps up: an intermediate item sits between the dashboard and the update checker.
    EXPECT_EQ(dashboard->parentItem()->parentItem(), find("updateChecker"));
    EXPECT_NE(dashboard->property("dashboard").value<QObject*>(), nullptr);
    EXPECT_EQ(container->authController().accountId(), QStringLiteral("uid-42"));
    // The dashboard came up although the sign-in service never answers anything. What reaches
    // it is the refresh of the expired token for the profile call that follows the dashboard.
    QTest::qWait(100);
    EXPECT_LE(signInCalls, 1) << "one token refresh at most, for the profile call";
}

TEST_F(SessionGateTest, ASessionThatCannotBeUnlockedLeadsToTheLoginScreenWithItsReason) {
    storeSession(signedInUser());
    // The key that protected the tokens is gone (another machine, a wiped profile).
    ASSERT_TRUE(QFile::remove(paths.keyFile()));
    start();
    ASSERT_TRUE(waitForScreen(QStringLiteral("loginScreen"))) << screen().toStdString();
    auto* banner = find("loginError");
    ASSERT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->findChild<QQuickItem*>()->property("text").toString().contains(
        QStringLiteral("Please sign in again.")));
}

TEST_F(SessionGateTest, TheGateFollowsTheAuthState) {
    start();
    ASSERT_TRUE(waitForScreen(QStringLiteral("loginScreen")));
    // updateUser switches the screen at once; the check that follows does not wait.
    container->authController().updateUser(signedInUser());
    EXPECT_EQ(screen(), QStringLiteral("updateChecker"));

    // A refreshed record of the same user keeps the very same dashboard.
    auto* dashboard = find("dashboardScreen");
    AuthUser refreshed = signedInUser();
    refreshed.idToken = QStringLiteral("refreshed-id-token");
    container->authController().updateUser(refreshed);
    // The same object pointer, so the dashboard was not rebuilt for a new record of the same uid.
    EXPECT_EQ(find("dashboardScreen"), dashboard);
}

TEST_F(SessionGateTest, ACloseRequestDestroysTheWindowAndDoesNothingElse) {
    storeSession(signedInUser());
    start();
    ASSERT_TRUE(waitForScreen(QStringLiteral("updateChecker")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Prevent-close is on once the dashboard is mounted, yet closing still hides the window and
    // releases its native handle.
    EXPECT_TRUE(container->windowService().isPreventClose()) << "switched on when mounted";

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->handle(), nullptr);
    // Nothing else: the session and what the gate showed are untouched.
    EXPECT_EQ(container->authController().accountId(), QStringLiteral("uid-42"));
    EXPECT_EQ(screen(), QStringLiteral("updateChecker"));
    EXPECT_TRUE(QFile::exists(paths.preferencesFile()));
}

} // namespace
