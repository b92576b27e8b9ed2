#pragma once

#include "core/async/task.h"
#include "features/auth/presentation/forgot_password_view_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

class AuthController;
class AuthRepository;

// What the login screen needs of AuthController: whether a sign-in runs, the banner text of a
// failed one, the email sign-in and the Google and Apple sign-ins in the browser; and the
// forgot-password page while it is open. The
// screen never changes pages on success: the session gate replaces it when the state turns to a
// signed-in user. The shell makes one for each appearance of the login screen.
class LoginViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell makes the login screen's view model.")
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    // A browser sign-in of that provider waits for its answer. The button stays usable: clicking
    // it again starts a new attempt (the browser tab may have been closed).
    Q_PROPERTY(bool googleBusy READ googleBusy NOTIFY browserSignInChanged)
    Q_PROPERTY(bool appleBusy READ appleBusy NOTIFY browserSignInChanged)
    Q_PROPERTY(zorvek::ForgotPasswordViewModel* forgotPassword READ forgotPassword NOTIFY
                   forgotPasswordChanged)

public:
    LoginViewModel(AuthController& auth, AuthRepository& repository, QObject* parent = nullptr);
    ~LoginViewModel() override;

    bool loading() const { return m_loading; }
    bool hasError() const { return m_hasError; }
    // Empty unless the auth state is an error.
    QString errorText() const { return m_errorText; }

    // Starts an email sign-in with the email trimmed and the password exactly as typed. Returns
    // at once; the outcome arrives as the auth state.
    Q_INVOKABLE void signIn(const QString& email, const QString& password);

    bool googleBusy() const { return m_browserBusy == BrowserBusy::google; }
    bool appleBusy() const { return m_browserBusy == BrowserBusy::apple; }
    // Start a sign-in in the system browser and return at once; the outcome arrives as the auth
    // state (none at all when the service refused the account: the browser page said so).
    Q_INVOKABLE void signInWithGoogle();
    Q_INVOKABLE void signInWithApple();

    // The forgot-password page above the screen: nullptr while it is closed. Each opening gets
    // a fresh page state; closing forgets it (a request still running finishes unobserved).
    ForgotPasswordViewModel* forgotPassword() const { return m_forgotPassword; }
    Q_INVOKABLE void openForgotPassword();
    Q_INVOKABLE void closeForgotPassword();

signals:
    void stateChanged();
    void forgotPasswordChanged();
    void browserSignInChanged();

private:
    enum class BrowserBusy { none, google, apple };

    void onAuthStateChanged();
    Task<void> runBrowserSignIn(BrowserBusy provider);
    void setBrowserBusy(BrowserBusy busy);

    AuthController& m_auth;
    AuthRepository& m_repository;
    QPointer<ForgotPasswordViewModel> m_forgotPassword;
    bool m_loading = false;
    bool m_hasError = false;
    QString m_errorText;
    BrowserBusy m_browserBusy = BrowserBusy::none;
    // The latest browser attempt started here; an older one that ends changes nothing.
    quint64 m_browserAttempts = 0;
};

} // namespace zorvek
