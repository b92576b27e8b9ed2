/*
 * Builds one sign-in screen inside a QML window for screen tests. The screen sits on an
 * AppContainer whose Firebase and Google token addresses point at the fixture's fake HTTP server,
 * and whose browser is swapped for a recording one. SetUp fixes the temporary paths. The first
 * show creates the container, and every show rebuilds the engine, view model and window, so a test
 * can show several screens in turn while the container's auth state carries over. The query
 * helpers all go through find and return placeholders or false for a missing item, so expectations
 * report the problem instead of crashing.
 */
#include "auth_screen_fixture.h"

#include "app/app_engine.h"
#include "app/item_tree.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/presentation/forgot_password_view_model.h"
#include "features/auth/presentation/login_view_model.h"

#include <QQmlComponent>
#include <QTest>

using namespace zorvek;

// A failed temporary directory stops the test before any path is derived from it.
void AuthScreenFixture::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Documents, temp and data all live under this fixture's own temporary directory, so nothing
    // written in one test is seen by the next.
    paths = AppPaths{.documents = dir.filePath(QStringLiteral("Documents")),
                     .temp = dir.filePath(QStringLiteral("tmp")),
                     .data = dir.filePath(QStringLiteral("data"))};
}

// Order matters: the window and its engine go before the view model they reference, and the view
// model goes before the container whose controller and repository it was built on.
void AuthScreenFixture::TearDown() {
    window.reset();
    engine.reset();
    viewModel.reset();
    container.reset();
}

// Only the Firebase endpoints and the Google token endpoint go to the fake server. The
// authorization addresses are fixed test hosts, whose names the login test checks in what the
// recording browser opened.
Settings AuthScreenFixture::settings() const {
    Settings result;
    result.firebase.apiKey = QStringLiteral("test-key");
    result.firebase.identityToolkitBaseUrl = firebase.url(QStringLiteral("/identitytoolkit"));
    result.firebase.secureTokenBaseUrl = firebase.url(QStringLiteral("/securetoken"));
    result.service.relayUrl = QUrl(QStringLiteral("https://relay.test/callback"));
    result.google.authorizationEndpoint = QUrl(QStringLiteral("https://accounts.test/auth"));
    result.google.tokenEndpoint = firebase.url(QStringLiteral("/google/token"));
    result.apple.authorizationEndpoint = QUrl(QStringLiteral("https://apple.test/auth/authorize"));
    return result;
}

void AuthScreenFixture::show(const QByteArray& component, bool waitForExposure) {
    // The container is created on the first show only, so the session, the auth state and the
    // browser pointer survive a switch of screens within one test.
    if (!container) {
        AppContainer::Overrides overrides;
        // The fixture keeps a raw pointer to the browser before ownership moves into the overrides
        // and from there into the container.
        auto recording = std::make_unique<test::RecordingBrowser>();
        browser = recording.get();
        overrides.browser = std::move(recording);
        container = std::make_unique<AppContainer>(settings(), paths, std::move(overrides));
    }
    // A window shown before goes first, with the engine and the view model it showed.
    window.reset();
    engine.reset();
    // Any component name other than LoginScreen gets the forgot-password view model.
    const bool login = component == "LoginScreen";
    if (login)
        viewModel = std::make_unique<LoginViewModel>(container->authController(),
                                                     container->authRepository());
    else
        viewModel = std::make_unique<ForgotPasswordViewModel>(container->authRepository());
    // The QML property type must name the view model's class, so that the required property
    // accepts the object passed at creation.
    const QByteArray type = login ? "LoginViewModel" : "ForgotPasswordViewModel";
    // The inline source imports Zorvek, so the engine is prepared before the component is
    // compiled.
    engine = std::make_unique<QQmlEngine>();
    prepareEngine(*engine);
    QQmlComponent qml(engine.get());
    // For LoginScreen the source reads: Window { id: host; required property LoginViewModel
    // viewModel; ... LoginScreen { anchors.fill: parent; viewModel: host.viewModel } }. The URL
    // gives the source a location for imports and error messages.
    qml.setData("import QtQuick\nimport Zorvek\n"
                "Window {\n"
                "    id: host\n"
                "    required property " +
                    type +
                    " viewModel\n"
                    "    width: 1000; height: 800; visible: true\n"
                    "    " +
                    component + " { anchors.fill: parent; viewModel: host.viewModel }\n}\n",
                QUrl(QStringLiteral("qrc:/tests/AuthScreen.qml")));
    // Qt 6.4 crashes when asked to create a component that failed to compile.
    ASSERT_TRUE(qml.isReady()) << qml.errorString().toStdString();
    // The view model goes in as an initial property, which fills the required property at
    // creation. qobject_cast yields null if the root is not a QQuickWindow, and the assertion
    // below catches that.
    window.reset(qobject_cast<QQuickWindow*>(qml.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel.get())}})));
    ASSERT_NE(window, nullptr) << qml.errorString().toStdString();
    if (waitForExposure) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
}

// Needs a prior show, since it reads both the container and the window.
void AuthScreenFixture::waitUntilRestored() {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !container->authController().state().isLoading(); }, 5000));
    // Let bindings and the scene catch up with the state.
    window->grabWindow();
}

// Returns null instead of failing when no window is shown, so the helpers below can report a
// missing item.
QQuickItem* AuthScreenFixture::find(const char* objectName) const {
    if (!window)
        return nullptr;
    if (auto* found = window->findChild<QQuickItem*>(QLatin1String(objectName)))
        return found;
    // The forgot-password page is a repeater's delegate: in the item tree only.
    return findItemInTree(window->contentItem(), QString::fromLatin1(objectName));
}

void AuthScreenFixture::click(const char* objectName) const {
    QQuickItem* item = find(objectName);
    ASSERT_NE(item, nullptr) << objectName;
    ASSERT_TRUE(item->isVisible()) << objectName;
    ASSERT_TRUE(item->isEnabled()) << objectName;
    window->grabWindow(); // polish, so that the item sits where it is drawn
    // The centre is mapped to scene coordinates, which are the window coordinates the mouse event
    // needs. For example, an item 200 by 40 at scene position (100, 300) is clicked at (200, 320).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
}

// Sets the property directly instead of typing, so no key events are sent and the item need not
// have focus.
void AuthScreenFixture::setText(const char* objectName, const QString& value) const {
    QQuickItem* item = find(objectName);
    ASSERT_NE(item, nullptr) << objectName;
    item->setProperty("text", value);
}

// Each character is sent to the window as a Latin-1 key click, and the window passes it to the
// focused item.
void AuthScreenFixture::type(const QString& keys) const {
    for (const QChar key : keys)
        QTest::keyClick(window.get(), key.toLatin1());
}

// A missing item yields "<missing name>" instead of an empty string, so an expectation of empty
// text fails and names the item.
QString AuthScreenFixture::text(const char* objectName) const {
    QQuickItem* item = find(objectName);
    return item ? item->property("text").toString()
                : QStringLiteral("<missing %1>").arg(objectName);
}

QString AuthScreenFixture::errorText(const char* fieldName) const {
    QQuickItem* item = find(fieldName);
    return item ? item->property("errorText").toString()
                : QStringLiteral("<missing %1>").arg(fieldName);
}

// A missing item counts as invisible, so EXPECT_FALSE(visible(...)) also passes when the item is
// gone.
bool AuthScreenFixture::visible(const char* objectName) const {
    QQuickItem* item = find(objectName);
    return item && item->isVisible();
}

// A missing item counts as disabled, just as visible() treats it as hidden.
bool AuthScreenFixture::enabled(const char* objectName) const {
    QQuickItem* item = find(objectName);
    return item && item->isEnabled();
}
