#include "features/auth/presentation/login_view_model.h"

#include "features/auth/controller/auth_controller.h"
#include "features/auth/presentation/friendly_error.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace zorvek {

LoginViewModel::LoginViewModel(QObject* parent)
    : QObject(parent) {}

LoginViewModel::~LoginViewModel() = default;

void LoginViewModel::setContainer(AppContainer* container) {
    if (m_container == container)
        return;
    disconnect(m_connection);
    m_container = container;
    if (m_container) {
        m_connection = connect(&m_container->authController(), &AuthController::stateChanged, this,
                               &LoginViewModel::onAuthStateChanged);
    }
    emit containerChanged();
    onAuthStateChanged();
}

void LoginViewModel::signIn(const QString& email, const QString& password) {
    if (!m_container) {
        qWarning("LoginViewModel: sign-in asked for before the container was set");
        return;
    }
    // Qt has no autofill service to tell that the form is done; committing the input method
    // ends whatever the platform's input context still holds for the fields.
    QGuiApplication::inputMethod()->commit();
    // The task runs on by itself; every outcome ends in the auth state, which this model follows.
    m_container->authController().signIn(email.trimmed(), password);
}

void LoginViewModel::onAuthStateChanged() {
    if (!m_container) {
        m_loading = false;
        m_hasError = false;
        m_errorText.clear();
    } else {
        const AuthController::State& state = m_container->authController().state();
        m_loading = state.isLoading();
        m_hasError = state.hasError();
        m_errorText = m_hasError ? friendlyError(state.error()) : QString();
    }
    emit stateChanged();
}

} // namespace zorvek
