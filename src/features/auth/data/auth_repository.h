#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "core/config/settings.h"
#include "core/network/clock.h"
#include "core/network/http_request.h"
#include "core/network/http_response.h"
#include "core/network/http_timeouts.h"
#include "features/auth/data/auth_user.h"

#include <QString>

#include <memory>
#include <optional>

namespace zorvek {

class DataProtection;
class HttpClient;
class PreferencesStore;

// Sign-in and the stored session. The session part works on the preferences store alone and
// never calls the network. The sign-in calls talk to Firebase Authentication's REST interface
// through a client of their own: the gateway's deadlines (serviceTimeouts), so that a service
// that takes the connection and never answers cannot keep the user waiting; no credentials
// added.
//
// Session failures throw SessionStoreError, sign-in failures AuthError, each with a sentence
// meant for the login screen. Every token received is registered with the log redactor before
// anything else sees it. UI thread only, like the store.
class AuthRepository {
public:
    // `clock` dates the expiry of the tokens received.
    AuthRepository(PreferencesStore& preferences, DataProtection& protection,
                   Settings::Firebase firebase = {}, Clock clock = systemClock(),
                   HttpTimeouts timeouts = serviceTimeouts());
    ~AuthRepository();

    AuthRepository(const AuthRepository&) = delete;
    AuthRepository& operator=(const AuthRepository&) = delete;

    // Writes the whole record; returns once every key is written.
    void persistSession(const AuthUser& user);
    // The stored record as it is (an expired token included: it is refreshed before the next
    // gateway call), or nothing when no complete session is stored.
    std::optional<AuthUser> restoreSession();
    // Wipes the whole preferences store, not only the session: whatever else was kept for this
    // account (the guided tour's flag among it) goes with the sign-out. The keyring entries the
    // tokens referred to are removed first.
    void clearSession();

    // Proves the email and password to Firebase; the record says provider "password". Whether
    // the service knows the account is checked afterwards, and nothing is stored here. Throws
    // AuthError with the sentence for the failure.
    Task<AuthUser> signIn(QString email, QString password);

    // Exchanges the user's refresh token for a new ID token: a new record with the new tokens,
    // uid and expiry, the email, display name and provider of `user`. Throws HttpError or
    // JsonDecodeError as they come.
    Task<AuthUser> refresh(AuthUser user);

    // Asks Firebase to send a password-reset email. An unknown address completes like a known
    // one, so that nobody learns which addresses have accounts. Throws AuthError.
    Task<void> sendPasswordReset(QString email);

    // Firebase's sign-in with a provider's credential: `postBody` is the provider's answer in
    // form encoding ("id_token=...&providerId=google.com"). The record takes Firebase's email
    // when it gives a non-empty one, else `fallbackEmail`, and `providerId` as its provider. A
    // transport or status failure is written to the console (the id_token withheld) and thrown
    // as HttpError; an answer without the required members throws JsonDecodeError.
    Task<AuthUser> signInWithIdp(QString postBody, QString fallbackEmail, QString providerId);

private:
    QUrl identityToolkit(const QString& path) const;
    QUrl secureToken(const QString& path) const;
    // Sends a call the user started; a transport failure becomes the standard sentence (its
    // cause goes to the console under "[AuthRepository.{operation}]").
    Task<HttpResponse> sendUserCall(HttpRequest request, QString operation);

    PreferencesStore& m_preferences;
    DataProtection& m_protection;
    Settings::Firebase m_firebase;
    Clock m_clock;
    std::unique_ptr<HttpClient> m_http;
    Lifetime m_lifetime;
};

} // namespace zorvek
