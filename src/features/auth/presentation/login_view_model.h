#pragma once

#include "features/app_container/app_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

// What the login screen needs of AuthController: whether a sign-in runs, the banner text of a
// failed one, and the email sign-in itself. The screen never changes pages on success: the
// session gate replaces it when the state turns to a signed-in user.
class LoginViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(zorvek::AppContainer* container READ container WRITE setContainer NOTIFY
                   containerChanged REQUIRED)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

public:
    explicit LoginViewModel(QObject* parent = nullptr);
    ~LoginViewModel() override;

    AppContainer* container() const { return m_container; }
    void setContainer(AppContainer* container);

    bool loading() const { return m_loading; }
    bool hasError() const { return m_hasError; }
    // Empty unless the auth state is an error.
    QString errorText() const { return m_errorText; }

    // Starts an email sign-in with the email trimmed and the password exactly as typed. Returns
    // at once; the outcome arrives as the auth state.
    Q_INVOKABLE void signIn(const QString& email, const QString& password);

signals:
    void containerChanged();
    void stateChanged();

private:
    void onAuthStateChanged();

    QPointer<AppContainer> m_container;
    QMetaObject::Connection m_connection;
    bool m_loading = false;
    bool m_hasError = false;
    QString m_errorText;
};

} // namespace zorvek
