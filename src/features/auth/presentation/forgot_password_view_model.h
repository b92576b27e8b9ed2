#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

class AuthRepository;

// The state of one forgot-password page: whether its request runs, whether it succeeded, and
// the banner text of a failure. Made with the page and gone with it; a request still running
// when the page closes finishes unobserved and changes nothing. Talks to AuthRepository
// directly: a reset is no sign-in and leaves the auth state alone. The login screen's view model
// makes one each time the page opens.
class ForgotPasswordViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The login screen's view model makes one when the page opens.")
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool sent READ sent NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

public:
    explicit ForgotPasswordViewModel(AuthRepository& repository, QObject* parent = nullptr);
    ~ForgotPasswordViewModel() override;

    bool busy() const { return m_busy; }
    bool sent() const { return m_sent; }
    // Empty when there is no failure to show.
    QString errorText() const { return m_errorText; }

    // Asks for the reset email for `email` trimmed. Returns at once; `busy` holds until the
    // answer, then `sent` or `errorText` tells how it went. Ignored while a request runs.
    Q_INVOKABLE void sendPasswordReset(const QString& email);
    // The page asks to be closed (its way back to the login form).
    Q_INVOKABLE void close() { emit closeRequested(); }

signals:
    void stateChanged();
    void closeRequested();

private:
    Task<void> _send(QString email);

    AuthRepository& m_repository;
    bool m_busy = false;
    bool m_sent = false;
    QString m_errorText;
    Lifetime m_lifetime;
};

} // namespace zorvek
