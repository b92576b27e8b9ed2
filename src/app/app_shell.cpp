#include "app/app_shell.h"

#include "core/platform/window_service.h"
#include "features/auth/controller/auth_controller.h"

#include <QQuickWindow>

namespace zorvek {

AppShell::AppShell(QQuickItem* parent)
    : QQuickItem(parent) {}

AppShell::~AppShell() {
    if (m_mounted && m_container)
        m_container->windowService().removeListener(this);
}

void AppShell::setContainer(AppContainer* container) {
    if (m_container == container)
        return;
    if (m_mounted) {
        qWarning("AppShell: the container cannot change once the root is mounted");
        return;
    }
    m_container = container;
    emit containerChanged();
    mountIfReady();
}

void AppShell::componentComplete() {
    QQuickItem::componentComplete();
    m_complete = true;
    mountIfReady();
}

void AppShell::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        mountIfReady();
}

void AppShell::mountIfReady() {
    if (m_mounted || !m_complete || !m_container || window() == nullptr)
        return;
    m_mounted = true;
    m_container->attachMainWindow(window());
    WindowService& windows = m_container->windowService();
    windows.initialise();
    windows.addListener(this);
    windows.setPreventClose(true);

    AuthController& auth = m_container->authController();
    // The workspace hears of a new auth state before the shell does (slots run in the order they
    // were connected), so a new session's dashboard first sees the workspace loading for it
    // rather than what the previous session left.
    m_container->workspaceController();
    connect(&auth, &AuthController::stateChanged, this, &AppShell::onAuthStateChanged);
    onAuthStateChanged();
}

void AppShell::onWindowEvent(WindowEvent event) {
    if (event == WindowEvent::closeRequested && m_container)
        m_container->windowService().destroy();
}

void AppShell::onAuthStateChanged() {
    const AuthController& auth = m_container->authController();
    const AuthController::State& state = auth.state();
    const std::optional<AuthUser>* user = state.value();
    // A user first: a loading or error state that still carries one is not "signed in".
    if (state.hasData() && user && *user)
        m_screen = Screen::Dashboard;
    else if (state.isLoading())
        m_screen = Screen::Splash;
    else
        m_screen = Screen::Login;
    m_errorMessage = state.error() ? state.error()->message : QString();
    followSession(m_screen == Screen::Dashboard ? (*user)->uid : QString());
    followLogin();
    emit stateChanged();
}

void AppShell::followLogin() {
    const bool shown = m_screen == Screen::Login;
    if (shown == !m_login.isNull())
        return;
    if (m_login)
        m_login->deleteLater();
    m_login = shown ? new LoginViewModel(m_container->authController(),
                                         m_container->authRepository(), this)
                    : nullptr;
}

// A refreshed record of the same user keeps the dashboard; another user gets a new one. The old
// one goes once the views that show it have been told.
void AppShell::followSession(const QString& accountId) {
    if (accountId == m_dashboardAccount && (m_dashboard || accountId.isEmpty()))
        return;
    if (m_dashboard)
        m_dashboard->deleteLater();
    m_dashboardAccount = accountId;
    m_dashboard = accountId.isEmpty() ? nullptr : new DashboardViewModel(*m_container, this);
}

} // namespace zorvek
