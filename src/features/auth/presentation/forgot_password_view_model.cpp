#include "features/auth/presentation/forgot_password_view_model.h"

#include "features/auth/data/auth_repository.h"
#include "features/auth/presentation/friendly_error.h"

#include <QGuiApplication>
#include <QInputMethod>

#include <exception>

namespace zorvek {

ForgotPasswordViewModel::ForgotPasswordViewModel(AuthRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository) {}

ForgotPasswordViewModel::~ForgotPasswordViewModel() = default;

void ForgotPasswordViewModel::sendPasswordReset(const QString& email) {
    if (m_busy)
        return;
    // Qt has no autofill service to tell that the form is done; committing the input method
    // ends whatever the platform's input context still holds for the field.
    QGuiApplication::inputMethod()->commit();
    m_busy = true;
    m_errorText.clear();
    emit stateChanged();
    // Runs on by itself; it never throws, and it stops at its first look at a closed page.
    _send(email.trimmed());
}

Task<void> ForgotPasswordViewModel::_send(QString email) {
    const auto life = m_lifetime.flag();
    // The repository outlives this page (the container owns it), so the request may finish after
    // the page is gone; only `this` must not be touched then.
    AuthRepository& repository = m_repository;
    QString failure;
    bool failed = false;
    try {
        auto request = repository.sendPasswordReset(std::move(email));
        co_await std::move(request);
    } catch (const std::exception& error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failed = true;
    }
    if (life->disposed())
        co_return;
    m_busy = false;
    if (failed)
        m_errorText = failure.isEmpty() ? friendlyError(nullptr) : friendlyError(failure);
    else
        m_sent = true;
    emit stateChanged();
}

} // namespace zorvek
