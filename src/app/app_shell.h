#pragma once

#include "core/platform/window_listener.h"
#include "features/app_container/app_container.h"
#include "features/auth/presentation/login_view_model.h"
#include "features/dashboard/presentation/dashboard_view_model.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

// The C++ side of the ZorvekApp root (the root item is an AppShell): the session gate and the
// window's close handling.
//
// Once mounted (its QML is complete and it is in a window) it registers with the window service
// as a listener, switches prevent-close on, and starts observing AuthController, which creates
// the controller and so restores the stored session. From then on `screen` follows the auth
// state: a user signed in -> Dashboard; loading -> Splash; anything else -> Login (an error
// state brings its message along). While a user is signed in the shell holds that session's
// DashboardViewModel; another user (or none) gets a new one (or none). Each appearance of the
// login screen gets a LoginViewModel of its own, gone when the screen goes. A close request is
// answered by destroying the window and nothing else: work in flight stops with the process, and
// the store restores what it holds at the next start.
class AppShell : public QQuickItem, public WindowListener {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvek::AppContainer* container READ container WRITE setContainer NOTIFY
                   containerChanged REQUIRED)
    Q_PROPERTY(Screen screen READ screen NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(zorvek::DashboardViewModel* dashboard READ dashboard NOTIFY stateChanged)
    Q_PROPERTY(zorvek::LoginViewModel* login READ login NOTIFY stateChanged)

public:
    // Upper case: QML reads enumerators as AppShell.Splash.
    enum class Screen { Splash, Login, Dashboard };
    Q_ENUM(Screen)

    explicit AppShell(QQuickItem* parent = nullptr);
    ~AppShell() override;

    AppContainer* container() const { return m_container; }
    void setContainer(AppContainer* container);

    Screen screen() const { return m_screen; }
    // The failure the login screen shows; empty unless the auth state is an error.
    QString errorMessage() const { return m_errorMessage; }
    // The signed-in session's dashboard; nullptr unless the screen is Dashboard.
    DashboardViewModel* dashboard() const { return m_dashboard; }
    // The login screen's view model; nullptr unless the screen is Login.
    LoginViewModel* login() const { return m_login; }

    void onWindowEvent(WindowEvent event) override;

signals:
    void containerChanged();
    void stateChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void mountIfReady();
    void onAuthStateChanged();
    void followSession(const QString& accountId);
    void followLogin();

    QPointer<AppContainer> m_container;
    bool m_complete = false;
    bool m_mounted = false;
    Screen m_screen = Screen::Splash;
    QString m_errorMessage;
    QString m_dashboardAccount;
    QPointer<DashboardViewModel> m_dashboard;
    QPointer<LoginViewModel> m_login;
};

} // namespace zorvek
