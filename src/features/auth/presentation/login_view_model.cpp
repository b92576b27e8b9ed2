#include "features/auth/presentation/login_view_model.h"

#include "features/auth/controller/auth_controller.h"
#include "features/auth/presentation/friendly_error.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace zorvek {

LoginViewModel::LoginViewModel(AuthController& auth, AuthRepository& repository, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_repository(repository) {
    connect(&m_auth, &AuthController::stateChanged, this, &LoginViewModel::onAuthStateChanged);
    onAuthStateChanged();
}

LoginViewModel::~LoginViewModel() = default;

void LoginViewModel::signIn(const QString& email, const QString& password) {
    // Qt has no autofill service to tell that the form is done; committing the input method
    // ends whatever the platform's input context still holds for the fields.
    QGuiApplication::inputMethod()->commit();
    // The task runs on by itself; every outcome ends in the auth state, which this model follows.
    m_auth.signIn(email.trimmed(), password);
}

void LoginViewModel::signInWithGoogle() {
    runBrowserSignIn(BrowserBusy::google).detach();
}

void LoginViewModel::signInWithApple() {
    runBrowserSignIn(BrowserBusy::apple).detach();
}

Task<void> LoginViewModel::runBrowserSignIn(BrowserBusy provider) {
    const QPointer<LoginViewModel> self(this);
    const quint64 attempt = ++m_browserAttempts;
    setBrowserBusy(provider);
    AuthController& auth = m_auth;
    Task<void> running =
        provider == BrowserBusy::google ? auth.signInWithGoogle() : auth.signInWithApple();
    co_await std::move(running);
    // The screen may be gone (signed in), or a newer attempt runs.
    if (self && attempt == self->m_browserAttempts)
        self->setBrowserBusy(BrowserBusy::none);
}

void LoginViewModel::setBrowserBusy(BrowserBusy busy) {
    if (m_browserBusy == busy)
        return;
    m_browserBusy = busy;
    emit browserSignInChanged();
}

void LoginViewModel::openForgotPassword() {
    if (m_forgotPassword)
        return;
    m_forgotPassword = new ForgotPasswordViewModel(m_repository, this);
    connect(m_forgotPassword, &ForgotPasswordViewModel::closeRequested, this,
            &LoginViewModel::closeForgotPassword);
    emit forgotPasswordChanged();
}

void LoginViewModel::closeForgotPassword() {
    if (!m_forgotPassword)
        return;
    // Gone once the page that shows it has been taken down.
    m_forgotPassword->deleteLater();
    m_forgotPassword = nullptr;
    emit forgotPasswordChanged();
}

void LoginViewModel::onAuthStateChanged() {
    const AuthController::State& state = m_auth.state();
    m_loading = state.isLoading();
    m_hasError = state.hasError();
    m_errorText = m_hasError ? friendlyError(state.error()) : QString();
    emit stateChanged();
}

} // namespace zorvek
