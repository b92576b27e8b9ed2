/*
 * Runs one browser OAuth attempt at a time for Google or Apple. Each public sign-in builds the
 * provider's authorization address and an answer handler, then _runBrowserOAuth opens a loopback
 * listener, sends the browser to that address, waits for the forwarded answer and checks its state
 * token. The handler turns the answer into an AuthUser through AuthRepository::signInWithIdp (for
 * Google, after exchanging the code at the token endpoint), and _verified's registration check
 * decides the Outcome. m_waiting and m_attempts are shared across attempts so a newer one can
 * close an older one's listener, and m_lifetime lets a resumed coroutine see that the object is
 * gone.
 */
#include "features/auth/data/browser_sign_in.h"

#include "core/logging/log.h"
#include "core/logging/log_redactor.h"
#include "core/network/http_client.h"
#include "core/network/http_error.h"
#include "core/network/json_decode_error.h"
#include "core/network/json_fields.h"
#include "core/network/loopback_listener.h"
#include "core/network/query_parameters.h"
#include "core/platform/browser.h"
#include "features/auth/data/account_not_registered_exception.h"
#include "features/auth/data/apple_user.h"
#include "features/auth/data/auth_error.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/firebase_errors.h"
#include "features/auth/data/oauth_result_page.h"
#include "features/auth/data/oauth_secrets.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>

namespace zorvek {

namespace {

// Used by _verified when the registration check fails with anything other than an AuthError.
const QString notRegisteredDefault = QStringLiteral("This account is not registered.");

// For example, "Google" gives "Google sign-in failed. Please try again.", the text used wherever a
// failure's own text is not shown.
QString failedSentence(const QString& label) {
    return label + QStringLiteral(" sign-in failed. Please try again.");
}

// A reported failure's text without the "Exception: " a failure's text form may start with.
QString messageOf(const std::exception& error) {
    QString message = QString::fromUtf8(error.what());
    // 11 is the length of "Exception: ", so "Exception: Wrong password" becomes "Wrong password";
    // other text is returned unchanged.
    if (message.startsWith(u"Exception: "))
        message.remove(0, 11);
    return message;
}

// Thrown after an await when the lifetime flag says the BrowserSignIn is destroyed, so the
// coroutine touches no member afterwards.
[[noreturn]] void attemptClosedMidway() {
    throw std::runtime_error("The browser sign-in was closed during the attempt");
}

// Every page sent back, success or failure, has status 200; the page text carries the result.
LoopbackAnswer htmlAnswer(QByteArray page) {
    return {.status = 200, .contentType = "text/html; charset=utf-8", .body = std::move(page)};
}

// Only a request that carries the provider's answer counts; a favicon or any other request the
// browser makes on its way does not end the attempt.
bool carriesAnswer(const LoopbackRequest& request) {
    return request.has(u"state") || request.has(u"error");
}

// Percent-encodes a value for the id_token/nonce form strings given to signInWithIdp, so an '&' or
// '=' inside a token cannot split a field.
QString formValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

// m_http is built from m_options.timeouts, so it relies on m_options being declared, and so
// initialised, before m_http.
BrowserSignIn::BrowserSignIn(AuthRepository& firebase, Browser& browser, Options options)
    : m_firebase(firebase)
    , m_browser(browser)
    , m_options(std::move(options))
    , m_http(std::make_unique<HttpClient>(m_options.timeouts)) {
    registerSecret(m_options.google.clientSecret);
}

// A still-waiting attempt's listener is closed so its port is freed; m_waiting is already null if
// that listener was destroyed.
BrowserSignIn::~BrowserSignIn() {
    if (m_waiting)
        m_waiting->close();
}

quint16 BrowserSignIn::waitingPort() const {
    return m_waiting ? m_waiting->port() : quint16(0);
}

QUrl BrowserSignIn::googleAuthorizationAddress(const QString& state,
                                               const QString& verifier) const {
    // redirect_uri is the relay, not the loopback port, which travels inside state. Only the
    // challenge derived from the verifier is sent here, and access_type=offline asks for a refresh
    // token in the token answer.
    return withQuery(m_options.google.authorizationEndpoint,
                     {{QStringLiteral("client_id"), m_options.google.clientId},
                      {QStringLiteral("redirect_uri"), m_options.relayUrl.toString()},
                      {QStringLiteral("response_type"), QStringLiteral("code")},
                      {QStringLiteral("scope"), QStringLiteral("openid email profile")},
                      {QStringLiteral("state"), state},
                      {QStringLiteral("code_challenge"), oauthSecrets::codeChallenge(verifier)},
                      {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
                      {QStringLiteral("access_type"), QStringLiteral("offline")},
                      {QStringLiteral("prompt"), QStringLiteral("select_account")}});
}

QUrl BrowserSignIn::appleAuthorizationAddress(const QString& state,
                                              const QString& hashedNonce) const {
    // With form_post and "code id_token" the id_token arrives with the answer itself. Only the
    // hashed nonce is sent here; the raw one goes to signInWithIdp later.
    return withQuery(m_options.apple.authorizationEndpoint,
                     {{QStringLiteral("client_id"), m_options.apple.servicesId},
                      {QStringLiteral("redirect_uri"), m_options.relayUrl.toString()},
                      {QStringLiteral("response_type"), QStringLiteral("code id_token")},
                      {QStringLiteral("scope"), QStringLiteral("name email")},
                      {QStringLiteral("response_mode"), QStringLiteral("form_post")},
                      {QStringLiteral("state"), state},
                      {QStringLiteral("nonce"), hashedNonce}});
}

Task<AuthUser> BrowserSignIn::signInWithGoogle(RegistrationCheck verify) {
    // The verifier is captured by both lambdas: the address carries only its challenge, and the
    // handler sends the verifier itself in the code exchange.
    const QString verifier = oauthSecrets::codeVerifier();
    registerSecret(verifier);
    return _runBrowserOAuth(
        [this, verifier](const QString& state) {
            return googleAuthorizationAddress(state, verifier);
        },
        [this, verifier, verify](LoopbackRequest answer) {
            return _handleGoogleAnswer(std::move(answer), verifier, verify);
        },
        QStringLiteral("Google sign-in timed out"), QStringLiteral("Google"));
}

Task<AuthUser> BrowserSignIn::signInWithApple(RegistrationCheck verify) {
    const QString rawNonce = oauthSecrets::randomPart();
    const QString hashed = oauthSecrets::hashedNonce(rawNonce);
    return _runBrowserOAuth(
        [this, hashed](const QString& state) { return appleAuthorizationAddress(state, hashed); },
        [this, rawNonce, verify](LoopbackRequest answer) {
            return _handleAppleAnswer(std::move(answer), rawNonce, verify);
        },
        QStringLiteral("Apple sign-in timed out"), QStringLiteral("Apple"));
}

Task<AuthUser> BrowserSignIn::_runBrowserOAuth(AddressBuilder authorizationAddress,
                                               AnswerHandler handle, QString timeoutMessage,
                                               QString label) {
    // Taken before any await; after each co_await, disposed() tells whether *this still exists.
    const auto life = m_lifetime.flag();
    // A user who closed the tab starts again: the attempt still waiting gives way and frees its
    // port.
    if (m_waiting)
        m_waiting->close();

    // The coroutine frame owns the listener and m_waiting only observes it, so the listener stays
    // open for answer() calls until the attempt ends.
    auto listener = std::make_unique<LoopbackListener>(carriesAnswer);
    if (!listener->listen()) {
        consoleLine(QStringLiteral("[AuthRepository._runBrowserOAuth] no loopback port: ") +
                    listener->errorString());
        throw AuthError(failedSentence(label).toStdString());
    }
    // Compared after the wait: if a newer attempt has incremented m_attempts, a missing request
    // means this listener was closed by that attempt, not that it timed out.
    const quint64 attempt = ++m_attempts;
    m_waiting = listener.get();
    // The state embeds this listener's port; the answer must bring back exactly this string.
    const QString state = oauthSecrets::stateToken(listener->port());
    // Whether a browser came up is not known for sure; the time-out ends the wait either way.
    m_browser.open(authorizationAddress(state).toString(QUrl::FullyEncoded));

    Task<std::optional<LoopbackRequest>> waiting =
        listener->waitForRequest(m_options.answerTimeout);
    const std::optional<LoopbackRequest> request = co_await std::move(waiting);
    // Must come before m_waiting is read, since the members are gone once the object is destroyed.
    if (life->disposed())
        attemptClosedMidway();
    // Cleared only if it still points to this listener; a newer attempt may already have replaced
    // it.
    if (m_waiting == listener.get())
        m_waiting = nullptr;
    // No request means the wait ended empty, either by timeout or by a newer attempt's close; the
    // counter tells the two apart.
    if (!request) {
        if (attempt != m_attempts)
            throw SignInSuperseded();
        consoleLine(QStringLiteral("[AuthRepository._runBrowserOAuth] %1: no answer within %2 ms")
                        .arg(label)
                        .arg(m_options.answerTimeout.count()));
        throw AuthError(timeoutMessage.toStdString());
    }

    // A missing state compares unequal too; the browser still gets a failure page before the
    // attempt ends.
    if (request->value(u"state") != state) {
        listener->answer(htmlAnswer(oauthPage(QStringLiteral("Sign-in failed. Please try again."),
                                              QStringLiteral("Sign-in failed"))));
        throw AuthError("OAuth state mismatch");
    }

    Outcome outcome;
    // Any exception from the handler, including one thrown while starting its task, becomes the
    // generic sentence, so the browser always gets a page below.
    try {
        Task<Outcome> handling = handle(*request);
        outcome = co_await std::move(handling);
    } catch (...) {
        outcome = Outcome::failure(failedSentence(label));
    }
    if (!outcome.error) {
        listener->answer(htmlAnswer(oauthSuccessPage()));
        co_return *outcome.value;
    }
    // pageMessage and pageTitle, when set, replace the error on the page. For a refusal from
    // _verified, the page says "Return to the app to try again." under "Failed to log in", while
    // the thrown error carries the refusal text.
    listener->answer(
        htmlAnswer(oauthPage(outcome.pageMessage.value_or(*outcome.error),
                             outcome.pageTitle.value_or(QStringLiteral("Sign-in failed")))));
    // Only _verified's failures in this file set silent, so only a refused registration becomes
    // AccountNotRegisteredException.
    if (outcome.silent)
        throw AccountNotRegisteredException(outcome.error->toStdString());
    throw AuthError(outcome.error->toStdString());
}

Task<BrowserSignIn::Outcome> BrowserSignIn::_handleGoogleAnswer(LoopbackRequest answer,
                                                                QString verifier,
                                                                RegistrationCheck verify) {
    const std::optional<QString> error = answer.value(u"error");
    const std::optional<QString> code = answer.value(u"code");
    // An error parameter, a missing code or an empty code all fail; only access_denied is worded
    // as a cancellation.
    if (error || !code || code->isEmpty()) {
        co_return Outcome::failure(error == u"access_denied"
                                       ? QStringLiteral("Sign-in was cancelled.")
                                       : failedSentence(QStringLiteral("Google")));
    }
    // Registered before the exchange, so the code is already known as a secret when the first
    // request carries it.
    registerSecret(*code);

    std::optional<AuthUser> user;
    try {
        Task<AuthUser> exchange = _exchangeGoogleCode(*code, verifier);
        Task<AuthUser> guarded = _guardIdpExchange(QStringLiteral("Google"), std::move(exchange));
        user = co_await std::move(guarded);
    } catch (const AuthError& failure) {
        co_return Outcome::failure(messageOf(failure));
    } catch (...) {
        co_return Outcome::failure(failedSentence(QStringLiteral("Google")));
    }
    // The registration check runs only once a session exists, and its result is the attempt's
    // outcome.
    Task<Outcome> checked = _verified(*user, std::move(verify));
    co_return co_await std::move(checked);
}

Task<AuthUser> BrowserSignIn::_exchangeGoogleCode(QString code, QString verifier) {
    // redirect_uri must match the authorization address, so both read m_options.relayUrl.
    const QueryParameters fields = {
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), m_options.google.clientId},
        {QStringLiteral("client_secret"), m_options.google.clientSecret},
        {QStringLiteral("redirect_uri"), m_options.relayUrl.toString()},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code_verifier"), verifier},
    };
    HttpRequest request{
        .method = "POST",
        .url = m_options.google.tokenEndpoint,
        .contentType = "application/x-www-form-urlencoded",
        .body = withQuery(QUrl(), fields).query(QUrl::FullyEncoded).toLatin1(),
    };
    // This coroutine takes its own flag, because it awaits separately from the attempt that
    // started it.
    const auto life = m_lifetime.flag();
    Task<HttpResponse> sending = m_http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (life->disposed())
        attemptClosedMidway();
    // _guardIdpExchange logs this HttpError and turns it into the generic sentence.
    if (!response.isSuccess())
        throw HttpError(describeHttpFailure(response).toStdString(), response);

    // With exceptions turned off, malformed JSON parses to a discarded value, which is not an
    // object, so it also ends as JsonDecodeError.
    const nlohmann::json answer =
        nlohmann::json::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
    if (!answer.is_object())
        throw JsonDecodeError("the token answer is not a JSON object");
    // These tokens are not used, but they are in the body, so they are registered as secrets too.
    for (const char* secret : {"access_token", "refresh_token"}) {
        if (const auto token = jsonFields::nullableString(answer, secret))
            registerSecret(*token);
    }
    const std::optional<QString> idToken = jsonFields::nullableString(answer, "id_token");
    // This AuthError passes through _guardIdpExchange, so its text reaches the page and the login
    // screen.
    if (!idToken)
        throw AuthError("Google did not return an id_token");
    registerSecret(*idToken);

    // Google gets no fallback email, so the email comes only from the service's answer.
    Task<AuthUser> signingIn =
        m_firebase.signInWithIdp(QStringLiteral("id_token=") + formValue(*idToken) +
                                     QStringLiteral("&providerId=google.com"),
                                 QString(), QStringLiteral("google.com"));
    co_return co_await std::move(signingIn);
}

Task<BrowserSignIn::Outcome> BrowserSignIn::_handleAppleAnswer(LoopbackRequest answer,
                                                               QString rawNonce,
                                                               RegistrationCheck verify) {
    const std::optional<QString> idToken = answer.value(u"id_token");
    // A cancelled Apple form post lacks an id_token, so cancellation and failure share one
    // sentence.
    if (!idToken || idToken->isEmpty())
        co_return Outcome::failure(
            QStringLiteral("Sign-in was cancelled or failed. Please try again."));
    registerSecret(*idToken);
    if (const std::optional<QString> code = answer.value(u"code"))
        registerSecret(*code);
    // fallbackEmail and displayName from the optional "user" value are used below.
    const AppleUser apple = readAppleUser(answer.value(u"user"));

    std::optional<AuthUser> user;
    try {
        Task<AuthUser> exchange = m_firebase.signInWithIdp(
            QStringLiteral("id_token=") + formValue(*idToken) +
                QStringLiteral("&providerId=apple.com&nonce=") + formValue(rawNonce),
            apple.fallbackEmail, QStringLiteral("apple.com"));
        Task<AuthUser> guarded = _guardIdpExchange(QStringLiteral("Apple"), std::move(exchange));
        user = co_await std::move(guarded);
    } catch (const AuthError& failure) {
        co_return Outcome::failure(messageOf(failure));
    } catch (...) {
        co_return Outcome::failure(failedSentence(QStringLiteral("Apple")));
    }
    // A non-empty name from Apple replaces the name in the service's answer; an empty or missing
    // one leaves that name as it is.
    if (apple.displayName && !apple.displayName->isEmpty())
        user->displayName = *apple.displayName;
    Task<Outcome> checked = _verified(*user, std::move(verify));
    co_return co_await std::move(checked);
}

Task<AuthUser> BrowserSignIn::_guardIdpExchange(QString label, Task<AuthUser> exchange) {
    const QString prefix = QStringLiteral("[AuthRepository._guardIdpExchange:%1]").arg(label);
    try {
        co_return co_await std::move(exchange);
    } catch (const HttpError& failure) {
        consoleLine(prefix + u' ' + describeHttpFailure(failure.response()));
    } catch (const AuthError&) {
        throw;
    } catch (const std::exception& fault) {
        consoleLine(prefix + QStringLiteral(" unexpected error: ") +
                    QString::fromUtf8(fault.what()));
    } catch (...) {
        consoleLine(prefix + QStringLiteral(" unexpected error: unknown"));
    }
    // Reached from every catch except AuthError, after its console line.
    throw AuthError(failedSentence(label).toStdString());
}

Task<BrowserSignIn::Outcome> BrowserSignIn::_verified(AuthUser user, RegistrationCheck verify) {
    const QString title = QStringLiteral("Failed to log in");
    const QString page = QStringLiteral("Return to the app to try again.");
    try {
        Task<void> check = verify(user);
        co_await std::move(check);
    } catch (const AuthError& refusal) {
        // Refusals are marked silent, so _runBrowserOAuth throws AccountNotRegisteredException; an
        // AuthError's text is kept, and any other failure gets notRegisteredDefault.
        co_return Outcome::failure(messageOf(refusal), title, page, true);
    } catch (...) {
        co_return Outcome::failure(notRegisteredDefault, title, page, true);
    }
    co_return Outcome::success(std::move(user));
}

} // namespace zorvek
