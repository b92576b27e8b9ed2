#include "features/auth/presentation/login_view_model.h"

#include "features/auth/controller/auth_controller.h"
#include "features/auth/presentation/friendly_error.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace zorvek {

namespace {

// AuthController gains its email sign-in on another branch; until that lands the button has
// nothing to call and says so instead of pretending.
template <typename Controller>
void startSignIn(Controller& auth, const QString& email, const QString& password) {
    if constexpr (requires { auth.signIn(email, password); }) {
        // Never throws: every outcome ends in the auth state, which this model follows.
        auth.signIn(email, password);
    } else {
        Q_UNUSED(auth)
        Q_UNUSED(email)
        Q_UNUSED(password)
        qWarning("LoginViewModel: AuthController offers no email sign-in");
    }
}

} // namespace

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
    startSignIn(m_container->authController(), email.trimmed(), password);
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
