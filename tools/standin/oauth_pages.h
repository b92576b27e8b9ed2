#pragma once

#include "core/async/task.h"
#include "json.h"
#include "router.h"
#include "standin_store.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace zorvek::standin {

// The OAuth clients the stand-in plays the providers for (the values in the program's
// configuration for the local stack).
struct OAuthClients {
    QString googleClientId;
    QString googleClientSecret;
    QString appleServicesId;
};

// How an authorization page answers without anyone clicking: with an identity (raw id or
// e-mail address) or with an error such as "access_denied". For Apple, `includeUser` sends the
// "user" field (Apple does so on the first authorization only) and `queryDelivery` hands the
// fields to the redirect address in a 303's query instead of a self-submitting form, for test
// browsers that run no scripts.
struct AutoAnswer {
    std::optional<QString> identity;
    std::optional<QString> error;
    bool includeUser = true;
    bool queryDelivery = false;

    Json toJson() const;
    static std::variant<AutoAnswer, QString> fromJson(const Json& document);
};

// Google's authorization page and token endpoint and Apple's authorization page, as far as the
// sign-in flows use them. Each authorization page lists the seeded identities of its provider
// on a consent page, or answers at once when the admin interface set an automatic answer. The
// identity tokens are unsigned JWTs whose "sub" is the identity's raw id, which the Auth
// emulator's signInWithIdp accepts.
class OAuthPages {
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    OAuthPages(StandinStore& store, OAuthClients clients, Clock clock);

    void addRoutes(Router& router);

    // provider: "google" or "apple"; none clears it.
    void setAutoAnswer(const QString& provider, std::optional<AutoAnswer> answer);
    void clearAutoAnswers();
    Json autoAnswersJson() const;

private:
    struct IssuedCode {
        QString providerId;
        QString rawId;
        QString clientId;
        QString redirectUri;
        bool offline = false;
        qint64 expiresAtMs = 0;
        // PKCE (RFC 7636): the challenge of the authorization request and its method ("S256"
        // or "plain"); an exchange of a code issued with one must bring the matching verifier.
        QString codeChallenge;
        QString codeChallengeMethod;
    };

    HttpResponse googleAuthorize(const HttpRequest& request);
    HttpResponse googleConsent(const HttpRequest& request);
    HttpResponse googleToken(const HttpRequest& request);
    HttpResponse appleAuthorize(const HttpRequest& request);
    HttpResponse appleConsent(const HttpRequest& request);

    // A refusal page for a request the provider would not serve, or none.
    std::optional<HttpResponse> checkGoogleRequest(const HttpRequest& request) const;
    std::optional<HttpResponse> checkAppleRequest(const HttpRequest& request) const;
    HttpResponse consentPage(const HttpRequest& request, const QString& providerId,
                             const QString& providerName, const QString& consentPath) const;
    HttpResponse answerGoogle(const HttpRequest& request, const IdentityRecord& identity);
    HttpResponse answerApple(const HttpRequest& request, const IdentityRecord& identity,
                             const AutoAnswer& options);
    HttpResponse appleDelivery(const HttpRequest& request, const FormFields& fields,
                               bool queryDelivery) const;

    StandinStore& m_store;
    OAuthClients m_clients;
    Clock m_clock;
    QHash<QString, AutoAnswer> m_autoAnswers;
    QHash<QString, IssuedCode> m_codes;
};

} // namespace zorvek::standin
