/*
 * Keeps the stored session and makes the Firebase REST calls for sign-in, token refresh and
 * password reset. The session methods go through AuthUser against the preferences store and
 * DataProtection. The network calls build a JSON or form POST, send it through this object's own
 * HttpClient and decode the answer with firebaseAnswers. Each call takes a lifetime flag before it
 * awaits and, once the repository is gone, throws through closedMidway. signIn and
 * sendPasswordReset go through sendUserCall, so transport failures become the standard sentence;
 * refresh and signInWithIdp pass them on as they are.
 */
#include "features/auth/data/auth_repository.h"

#include "core/logging/log.h"
#include "core/logging/log_redactor.h"
#include "core/network/http_client.h"
#include "core/network/http_error.h"
#include "core/network/query_parameters.h"
#include "core/platform/preferences_store.h"
#include "features/auth/data/auth_error.h"
#include "features/auth/data/auth_messages.h"
#include "features/auth/data/firebase_answers.h"
#include "features/auth/data/firebase_errors.h"
#include "features/auth/data/session_store_error.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace zorvek {

namespace {

HttpRequest jsonPost(const QUrl& url, const nlohmann::json& body) {
    return HttpRequest{.method = "POST",
                       .url = url,
                       .contentType = "application/json",
                       .body = QByteArray::fromStdString(body.dump())};
}

nlohmann::json signInBody(const QString& email, const QString& password) {
    return {{"email", email.toStdString()},
            {"password", password.toStdString()},
            {"returnSecureToken", true}};
}

nlohmann::json idpBody(const QString& postBody) {
    return {{"requestUri", "http://localhost"},
            {"postBody", postBody.toStdString()},
            {"returnSecureToken", true},
            {"returnIdpCredential", true}};
}

// The post body as a console line may show it: the provider's id_token withheld.
QString withheldIdToken(const QString& postBody) {
    // For example, "id_token=abc&providerId=google.com" becomes
    // "id_token=[withheld]&providerId=google.com"; a field counts only when it starts with
    // "id_token=".
    QStringList fields = postBody.split(u'&');
    for (QString& field : fields) {
        if (field.startsWith(u"id_token="))
            field = QStringLiteral("id_token=[withheld]");
    }
    return fields.join(u'&');
}

nlohmann::json passwordResetBody(const QString& email) {
    return {{"requestType", "PASSWORD_RESET"}, {"email", email.toStdString()}};
}

// Tokens are withheld from every later log line, however they are quoted.
void registerTokens(const AuthUser& user) {
    registerSecret(user.idToken);
    registerSecret(user.refreshToken);
}

// A call that outlived its repository: nobody is left to use its outcome.
[[noreturn]] void closedMidway() {
    // A plain runtime_error, not AuthError, so it carries no sentence meant for the login screen.
    throw std::runtime_error("The sign-in service client was closed during the call");
}

QString describe(const std::exception_ptr& error) {
    try {
        // The exception is rethrown only to read what(); one not derived from std::exception is
        // described as "unknown error".
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace

AuthRepository::AuthRepository(PreferencesStore& preferences, DataProtection& protection,
                               Settings::Firebase firebase, Clock clock, HttpTimeouts timeouts)
    : m_preferences(preferences)
    , m_protection(protection)
    , m_firebase(std::move(firebase))
    , m_clock(clock ? std::move(clock) : systemClock())
    , m_http(std::make_unique<HttpClient>(timeouts)) {}

AuthRepository::~AuthRepository() = default;

void AuthRepository::persistSession(const AuthUser& user) {
    user.persist(m_preferences, m_protection);
    consoleLine(QStringLiteral("[AuthRepository.persistSession] Session saved for uid ") +
                user.uid);
}

std::optional<AuthUser> AuthRepository::restoreSession() {
    std::optional<AuthUser> user = AuthUser::fromPrefs(m_preferences, m_protection);
    consoleLine(user ? QStringLiteral("[AuthRepository.restoreSession] Restored session for uid ") +
                           user->uid
                     : QStringLiteral("[AuthRepository.restoreSession] No stored session"));
    return user;
}

void AuthRepository::clearSession() {
    // The keyring entries are removed before the store is cleared; if clear() then fails,
    // SessionStoreError is thrown with the tokens already gone.
    AuthUser::discardTokens(m_preferences, m_protection);
    if (!m_preferences.clear())
        throw SessionStoreError("The saved sign-in could not be removed from this computer.");
    consoleLine(QStringLiteral("[AuthRepository.clearSession] Preferences cleared"));
}

QUrl AuthRepository::identityToolkit(const QString& path) const {
    // The URL is the configured base with the path appended and the API key as the "key" query
    // parameter.
    return withQuery(QUrl(m_firebase.identityToolkitBaseUrl.toString() + path),
                     {{QStringLiteral("key"), m_firebase.apiKey}});
}

QUrl AuthRepository::secureToken(const QString& path) const {
    return withQuery(QUrl(m_firebase.secureTokenBaseUrl.toString() + path),
                     {{QStringLiteral("key"), m_firebase.apiKey}});
}

Task<HttpResponse> AuthRepository::sendUserCall(HttpRequest request, QString operation) {
    const auto life = m_lifetime.flag();
    try {
        Task<HttpResponse> sending = m_http->send(std::move(request));
        co_return co_await std::move(sending);
    } catch (...) {
        // Once the repository is gone, the original failure passes through unchanged; otherwise it
        // is logged and replaced with the standard sentence.
        if (life->disposed())
            throw;
        consoleLine(QStringLiteral("[AuthRepository.%1] unexpected error: ").arg(operation) +
                    describe(std::current_exception()));
        throw AuthError(QString(authMessages::somethingWentWrong).toStdString());
    }
}

Task<AuthUser> AuthRepository::signIn(QString email, QString password) {
    // Every task is made before it is awaited: g++ 12 destroys temporaries of a co_await
    // expression twice.
    HttpRequest request =
        jsonPost(identityToolkit(QStringLiteral("/v1/accounts:signInWithPassword")),
                 signInBody(email, password));
    const auto life = m_lifetime.flag();
    Task<HttpResponse> sending = sendUserCall(std::move(request), QStringLiteral("signIn"));
    const HttpResponse response = co_await std::move(sending);
    if (life->disposed())
        closedMidway();
    // A non-success status is turned by normalizeFirebaseError into the sentence for the login
    // screen.
    if (!response.isSuccess()) {
        consoleLine(QStringLiteral("[AuthRepository.signIn] ") + describeHttpFailure(response));
        throw AuthError(normalizeFirebaseError(response).toStdString());
    }
    std::optional<AuthUser> user;
    try {
        // A decoding failure is logged with its cause and shown as the standard sentence.
        user = firebaseAnswers::passwordSignIn(response.body, m_clock());
    } catch (...) {
        consoleLine(QStringLiteral("[AuthRepository.signIn] unexpected error: ") +
                    describe(std::current_exception()));
        throw AuthError(QString(authMessages::somethingWentWrong).toStdString());
    }
    // The tokens are registered before the record leaves this method, so no later log line shows
    // them.
    registerTokens(*user);
    co_return *user;
}

Task<AuthUser> AuthRepository::refresh(AuthUser user) {
    HttpRequest request{
        .method = "POST",
        .url = secureToken(QStringLiteral("/v1/token")),
        .contentType = "application/x-www-form-urlencoded",
        .body =
            "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(user.refreshToken),
    };
    const auto life = m_lifetime.flag();
    // This bypasses sendUserCall, so transport exceptions reach the caller unchanged;
    // authorizeRequest catches them and sends the request anyway.
    Task<HttpResponse> sending = m_http->send(std::move(request));
    const HttpResponse response = co_await std::move(sending);
    if (life->disposed())
        closedMidway();
    if (!response.isSuccess())
        throw HttpError(describeHttpFailure(response).toStdString(), response);
    AuthUser refreshed = firebaseAnswers::refreshed(response.body, user, m_clock());
    registerTokens(refreshed);
    co_return refreshed;
}

Task<void> AuthRepository::sendPasswordReset(QString email) {
    HttpRequest request = jsonPost(identityToolkit(QStringLiteral("/v1/accounts:sendOobCode")),
                                   passwordResetBody(email));
    Task<HttpResponse> sending =
        sendUserCall(std::move(request), QStringLiteral("sendPasswordReset"));
    const HttpResponse response = co_await std::move(sending);
    if (response.isSuccess())
        co_return;
    // The same answer for an unknown address as for a known one.
    if (firebaseErrorCode(response.body) == QStringLiteral("EMAIL_NOT_FOUND"))
        co_return;
    // Every other error code is logged and thrown as its normalized sentence.
    consoleLine(QStringLiteral("[AuthRepository.sendPasswordReset] ") +
                describeHttpFailure(response));
    throw AuthError(normalizeFirebaseError(response).toStdString());
}

Task<AuthUser> AuthRepository::signInWithIdp(QString postBody, QString fallbackEmail,
                                             QString providerId) {
    HttpRequest request =
        jsonPost(identityToolkit(QStringLiteral("/v1/accounts:signInWithIdp")), idpBody(postBody));
    const auto life = m_lifetime.flag();
    Task<HttpResponse> sending = m_http->send(std::move(request));
    // Like refresh, this goes straight to the client, so its transport failures are not rewritten.
    const HttpResponse response = co_await std::move(sending);
    if (life->disposed())
        closedMidway();
    if (!response.isSuccess()) {
        // The failing post body is logged with its id_token withheld, followed by the raw answer,
        // or "null" when no answer came.
        consoleLine(QStringLiteral("[AuthRepository._signInWithIdp] postBody: ") +
                    withheldIdToken(postBody));
        consoleLine(
            QStringLiteral("[AuthRepository._signInWithIdp] ") +
            (response.hasAnswer() ? QString::fromUtf8(response.body) : QStringLiteral("null")));
        throw HttpError(describeHttpFailure(response).toStdString(), response);
    }
    // Firebase's email wins when it is non-empty; otherwise fallbackEmail is used, and providerId
    // becomes the record's provider.
    AuthUser user = firebaseAnswers::idpSignIn(response.body, fallbackEmail, providerId, m_clock());
    registerTokens(user);
    co_return user;
}

} // namespace zorvek
