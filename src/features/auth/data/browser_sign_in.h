#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "core/config/settings.h"
#include "core/network/http_timeouts.h"
#include "core/network/loopback_request.h"
#include "features/auth/data/auth_user.h"
#include "features/auth/data/oauth_outcome.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace zorvek {

class AuthRepository;
class Browser;
class HttpClient;
class LoopbackListener;

// Sign-in with Google or Apple in the system browser. Each attempt opens a loopback listener on
// 127.0.0.1 (port chosen by the OS), opens the provider's authorization page with a state token
// "{port}:{random}" and waits, at most `answerTimeout`, for the provider's answer, which the
// service's relay forwards to the listener. The answer becomes a Firebase session
// (AuthRepository::signInWithIdp), passes the registration check, and the browser gets a small
// result page before the attempt returns.
//
// Google's code is exchanged with PKCE (S256): the verifier never leaves this process before the
// exchange, so a code caught on its way through the browser is worth nothing to anyone else.
// Apple's answer carries an id_token bound to the hashed nonce of the attempt.
//
// Failures: AuthError with the sentence for the login screen, or AccountNotRegisteredException
// when the service refused the account and the browser page already said so. A newer attempt
// ends a waiting older one (its listener closes, its port is freed) with SignInSuperseded, so a
// user who closed the browser tab can simply start again.
class BrowserSignIn {
public:
    struct Options {
        QUrl relayUrl;
        Settings::Google google;
        Settings::Apple apple;
        HttpTimeouts timeouts = serviceTimeouts();
        std::chrono::milliseconds answerTimeout = std::chrono::seconds(300);
    };
    // AuthController's registration check: completes when the service knows the account.
    using RegistrationCheck = std::function<Task<void>(AuthUser)>;

    BrowserSignIn(AuthRepository& firebase, Browser& browser, Options options);
    ~BrowserSignIn();
    BrowserSignIn(const BrowserSignIn&) = delete;
    BrowserSignIn& operator=(const BrowserSignIn&) = delete;

    Task<AuthUser> signInWithGoogle(RegistrationCheck verify);
    Task<AuthUser> signInWithApple(RegistrationCheck verify);

    // The port of the attempt that waits for its answer, or 0.
    quint16 waitingPort() const;

private:
    using Outcome = OAuthOutcome<AuthUser>;
    using AnswerHandler = std::function<Task<Outcome>(LoopbackRequest)>;
    using AddressBuilder = std::function<QUrl(const QString& state)>;

    Task<AuthUser> _runBrowserOAuth(AddressBuilder authorizationAddress, AnswerHandler handle,
                                    QString timeoutMessage, QString label);
    Task<Outcome> _handleGoogleAnswer(LoopbackRequest answer, QString verifier,
                                      RegistrationCheck verify);
    Task<Outcome> _handleAppleAnswer(LoopbackRequest answer, QString rawNonce,
                                     RegistrationCheck verify);
    Task<AuthUser> _exchangeGoogleCode(QString code, QString verifier);
    // Runs the exchange; transport failures and faults become "{label} sign-in failed. Please
    // try again." with a console line, a reported failure (AuthError) passes unchanged.
    static Task<AuthUser> _guardIdpExchange(QString label, Task<AuthUser> exchange);
    // The registration check and the outcome it gives.
    static Task<Outcome> _verified(AuthUser user, RegistrationCheck verify);

    QUrl googleAuthorizationAddress(const QString& state, const QString& verifier) const;
    QUrl appleAuthorizationAddress(const QString& state, const QString& hashedNonce) const;

    AuthRepository& m_firebase;
    Browser& m_browser;
    Options m_options;
    std::unique_ptr<HttpClient> m_http;
    QPointer<LoopbackListener> m_waiting;
    quint64 m_attempts = 0;
    Lifetime m_lifetime;
};

// How an attempt ends when a newer one took its place; nobody shows it.
class SignInSuperseded : public std::runtime_error {
public:
    SignInSuperseded()
        : std::runtime_error("A newer sign-in took the place of this one") {}
};

} // namespace zorvek
