/*
 * Imitates the Google and Apple sign-in pages for local development. An authorize request is
 * checked first. It is then answered at once from a configured AutoAnswer, or it gets a consent
 * page listing the seeded StandinStore identities, whose links lead to the consent routes.
 * Answering issues a one-time code, kept in m_codes with its client, redirect address, PKCE
 * challenge and expiry. A Google code is later exchanged at the token route for an unsigned ID
 * token, while Apple hands over its unsigned ID token together with the code. Results reach the
 * redirect address either as query fields on a redirect or, for Apple, as an auto-submitted form
 * post. The injected millisecond clock drives code expiry and token times.
 */
#include "oauth_pages.h"

#include "html_page.h"
#include "jwt.h"
#include "random_ids.h"

#include <QCryptographicHash>
#include <QUrl>

namespace zorvek::standin {

namespace {

// Codes expire ten minutes, 600000 ms, after issue; m_clock is compared against this in
// milliseconds.
constexpr qint64 codeLifetimeMs = 10 * 60 * 1000;
// Provider ids under which identities are looked up in the store and issued codes are tagged.
const QString google = QStringLiteral("google.com");
const QString apple = QStringLiteral("apple.com");

// An HTML error page with the escaped title as its heading. It is used where the provider shows an
// error instead of redirecting.
HttpResponse providerError(int status, const QString& title, const QString& detail) {
    return HttpResponse::html(status,
                              htmlPage(title, QStringLiteral("<h1>%1</h1><p>%2</p>")
                                                  .arg(escapeHtml(title), escapeHtml(detail))));
}

// The provider's answer appended to the redirect address's own query.
QUrl withFields(const QUrl& base, const FormFields& fields) {
    QUrl url = base;
    QByteArray query = base.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty())
        query += '&';
    query += encodeFormFields(fields);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// The relay is registered as the redirect address, so the path must be its "/callback".
bool isRegisteredRedirect(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString path = url.path();
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") &&
           !url.host().isEmpty() && (path.endsWith(u"/callback") || path.endsWith(u"/callback/"));
}

// Whether a PKCE verifier matches the challenge it was issued for (RFC 7636, section 4.6).
bool verifierMatches(const QString& verifier, const QString& challenge, const QString& method) {
    // Any method other than "plain" is treated as S256 here. checkGoogleRequest has already
    // limited methods to those two.
    if (method == u"plain")
        return verifier == challenge;
    // Converting to Latin-1 loses nothing here, because googleToken calls this only after
    // isWellFormedVerifier has allowed nothing but ASCII characters.
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding |
                                               QByteArray::OmitTrailingEquals)) == challenge;
}

// A verifier is 43 to 128 characters of the unreserved set.
bool isWellFormedVerifier(const QString& verifier) {
    // Length and characters are checked before the verifier is hashed, so a malformed verifier is
    // refused even if it would match.
    if (verifier.size() < 43 || verifier.size() > 128)
        return false;
    for (const QChar c : verifier) {
        const char16_t u = c.unicode();
        const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                                (u >= '0' && u <= '9') || u == '-' || u == '.' || u == '_' ||
                                u == '~';
        if (!unreserved)
            return false;
    }
    return true;
}

// Splits at the first space: "Ada Lovelace King" gives "Ada" and "Lovelace King", and a single
// word gives an empty second part.
std::pair<QString, QString> splitName(const QString& displayName) {
    const QString trimmed = displayName.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    if (space < 0)
        return {trimmed, QString()};
    return {trimmed.first(space), trimmed.sliced(space + 1).trimmed()};
}

} // namespace

Json AutoAnswer::toJson() const {
    // Absent optionals become JSON null, so the document always has all four members.
    Json document = {{"identity", identity ? Json(identity->toStdString()) : Json(nullptr)},
                     {"error", error ? Json(error->toStdString()) : Json(nullptr)},
                     {"includeUser", includeUser},
                     {"queryDelivery", queryDelivery}};
    return document;
}

std::variant<AutoAnswer, QString> AutoAnswer::fromJson(const Json& document) {
    if (!document.is_object())
        return QStringLiteral("An automatic answer is a JSON object");
    AutoAnswer answer;
    // A missing or null member counts as not given; a present one must be a non-empty string.
    for (const char* name : {"identity", "error"}) {
        const auto it = document.find(name);
        if (it == document.end() || it->is_null())
            continue;
        if (!it->is_string() || it->get<std::string>().empty())
            return QStringLiteral("\"%1\" must be a non-empty text").arg(QString::fromUtf8(name));
        (std::string_view(name) == "identity" ? answer.identity : answer.error) =
            QString::fromStdString(it->get<std::string>());
    }
    // Exactly one of identity and error must be set; both or neither is refused.
    if (answer.identity.has_value() == answer.error.has_value())
        return QStringLiteral("Give either \"identity\" or \"error\"");
    // Absent flags keep the defaults of a default-constructed AutoAnswer; present ones must be
    // booleans.
    for (const char* name : {"includeUser", "queryDelivery"}) {
        const auto it = document.find(name);
        if (it == document.end())
            continue;
        if (!it->is_boolean())
            return QStringLiteral("\"%1\" must be true or false").arg(QString::fromUtf8(name));
        (std::string_view(name) == "includeUser" ? answer.includeUser : answer.queryDelivery) =
            it->get<bool>();
    }
    return answer;
}

OAuthPages::OAuthPages(StandinStore& store, OAuthClients clients, Clock clock)
    : m_store(store)
    , m_clients(std::move(clients))
    , m_clock(std::move(clock)) {}

// Each route wraps its synchronous handler with readyResponse. The Google token route is the only
// POST, since the client exchanges codes from its back end.
void OAuthPages::addRoutes(Router& router) {
    router.add("GET", QStringLiteral("/oauth/google/authorize"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(googleAuthorize(request));
               });
    router.add("GET", QStringLiteral("/oauth/google/consent"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(googleConsent(request));
               });
    router.add("POST", QStringLiteral("/oauth/google/token"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(googleToken(request));
               });
    router.add("GET", QStringLiteral("/oauth/apple/authorize"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(appleAuthorize(request));
               });
    router.add("GET", QStringLiteral("/oauth/apple/consent"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(appleConsent(request));
               });
}

// An answer replaces any earlier one for that provider. nullopt removes it, so the authorize route
// shows the consent page again.
void OAuthPages::setAutoAnswer(const QString& provider, std::optional<AutoAnswer> answer) {
    if (answer)
        m_autoAnswers.insert(provider, *answer);
    else
        m_autoAnswers.remove(provider);
}

void OAuthPages::clearAutoAnswers() {
    m_autoAnswers.clear();
}

// Always has "google" and "apple" members, null where no answer is set.
Json OAuthPages::autoAnswersJson() const {
    Json document = Json::object();
    for (const char* provider : {"google", "apple"}) {
        const auto it = m_autoAnswers.constFind(QString::fromLatin1(provider));
        document[provider] = it == m_autoAnswers.cend() ? Json(nullptr) : it->toJson();
    }
    return document;
}

// Each account link repeats the whole original query plus identity=rawId. The consent route can
// therefore rerun the same request checks and still see redirect_uri, state and the PKCE values.
HttpResponse OAuthPages::consentPage(const HttpRequest& request, const QString& providerId,
                                     const QString& providerName,
                                     const QString& consentPath) const {
    QString items;
    for (const IdentityRecord& identity : m_store.identities(providerId)) {
        FormFields fields = request.query;
        fields.append({QStringLiteral("identity"), identity.rawId});
        const QString link = consentPath + u'?' + QString::fromLatin1(encodeFormFields(fields));
        items += QStringLiteral("<a class=\"button\" href=\"%1\"><strong>%2</strong><br>"
                                "<span class=\"muted\">%3</span></a>")
                     .arg(escapeHtml(link), escapeHtml(identity.displayName),
                          escapeHtml(identity.email));
    }
    // When no identity is seeded, only a notice and the Cancel link are shown.
    if (items.isEmpty())
        items = QStringLiteral("<p class=\"muted\">No %1 identity is seeded.</p>")
                    .arg(escapeHtml(providerName));
    // Cancel carries the original query plus deny=1, which the consent routes turn into an error
    // redirect.
    FormFields denied = request.query;
    denied.append({QStringLiteral("deny"), QStringLiteral("1")});
    const QString cancel = consentPath + u'?' + QString::fromLatin1(encodeFormFields(denied));
    return HttpResponse::html(
        200, htmlPage(QStringLiteral("Sign in with %1").arg(providerName),
                      QStringLiteral("<h1>Sign in with %1</h1><p>Choose an account to continue "
                                     "to Zorvek Uploader.</p>%2<a class=\"button\" "
                                     "id=\"cancel\" href=\"%3\">Cancel</a><p class=\"muted\">"
                                     "Local development stand-in; no real %1 account is "
                                     "used.</p>")
                          .arg(escapeHtml(providerName), items, escapeHtml(cancel))));
}

// --- Google ---------------------------------------------------------------------------------

std::optional<HttpResponse> OAuthPages::checkGoogleRequest(const HttpRequest& request) const {
    // queryValue returns an optional, and a missing client_id never equals the configured id, so
    // it is refused too.
    if (request.queryValue(u"client_id") != m_clients.googleClientId)
        return providerError(401, QStringLiteral("Error 401: invalid_client"),
                             QStringLiteral("The OAuth client was not found."));
    if (!isRegisteredRedirect(request.queryValue(u"redirect_uri").value_or(QString())))
        return providerError(400, QStringLiteral("Error 400: redirect_uri_mismatch"),
                             QStringLiteral("The redirect address is not registered for this "
                                            "client; it must be the sign-in relay's /callback."));
    if (request.queryValue(u"response_type") != u"code")
        return providerError(400, QStringLiteral("Error 400: invalid_request"),
                             QStringLiteral("response_type must be \"code\"."));
    const std::optional<QString> challenge = request.queryValue(u"code_challenge");
    const std::optional<QString> method = request.queryValue(u"code_challenge_method");
    // A method without a challenge is refused. A challenge without a method is allowed and
    // defaults to plain.
    if (method && !challenge)
        return providerError(400, QStringLiteral("Error 400: invalid_request"),
                             QStringLiteral("code_challenge_method without code_challenge."));
    // value_or("plain") lets an absent method count as plain, which is accepted.
    if (challenge && method.value_or(QStringLiteral("plain")) != u"S256" &&
        method.value_or(QStringLiteral("plain")) != u"plain")
        return providerError(400, QStringLiteral("Error 400: invalid_request"),
                             QStringLiteral("code_challenge_method must be S256 or plain."));
    // Only the challenge's length is checked here; its characters are not.
    if (challenge && (challenge->size() < 43 || challenge->size() > 128))
        return providerError(400, QStringLiteral("Error 400: invalid_request"),
                             QStringLiteral("code_challenge must be 43 to 128 characters."));
    return std::nullopt;
}

HttpResponse OAuthPages::googleAuthorize(const HttpRequest& request) {
    if (auto refusal = checkGoogleRequest(request))
        return *refusal;
    // With an AutoAnswer stored for google, the consent page is skipped and the answer is sent
    // straight away.
    const auto automatic = m_autoAnswers.constFind(QStringLiteral("google"));
    if (automatic == m_autoAnswers.cend())
        return consentPage(request, google, QStringLiteral("Google"),
                           QStringLiteral("/oauth/google/consent"));

    // redirect_uri is present here, because checkGoogleRequest refuses a request without a
    // registered one.
    const QUrl redirect(*request.queryValue(u"redirect_uri"));
    FormFields fields;
    // A configured error is redirected with state echoed back, as the provider would do.
    if (automatic->error) {
        fields = {{QStringLiteral("error"), *automatic->error}};
        if (const auto state = request.queryValue(u"state"))
            fields.append({QStringLiteral("state"), *state});
        return HttpResponse::redirect(302, withFields(redirect, fields));
    }
    // An identity that is not seeded gives an error page instead of a redirect.
    const std::optional<IdentityRecord> identity = m_store.identity(google, *automatic->identity);
    if (!identity)
        return providerError(
            400, QStringLiteral("Unknown identity"),
            QStringLiteral("No Google identity %1 is seeded.").arg(*automatic->identity));
    return answerGoogle(request, *identity);
}

HttpResponse OAuthPages::googleConsent(const HttpRequest& request) {
    if (auto refusal = checkGoogleRequest(request))
        return *refusal;
    const QUrl redirect(*request.queryValue(u"redirect_uri"));
    // Only the presence of deny is tested, so even an empty value counts as a refusal.
    if (request.queryValue(u"deny")) {
        FormFields fields{{QStringLiteral("error"), QStringLiteral("access_denied")}};
        if (const auto state = request.queryValue(u"state"))
            fields.append({QStringLiteral("state"), *state});
        return HttpResponse::redirect(302, withFields(redirect, fields));
    }
    const std::optional<IdentityRecord> identity =
        m_store.identity(google, request.queryValue(u"identity").value_or(QString()));
    if (!identity)
        return providerError(400, QStringLiteral("Unknown identity"),
                             QStringLiteral("Choose one of the listed accounts."));
    return answerGoogle(request, *identity);
}

HttpResponse OAuthPages::answerGoogle(const HttpRequest& request, const IdentityRecord& identity) {
    // The code's random part comes from randomToken; the fixed prefix only shapes how it looks.
    const QString code = QStringLiteral("4/local-") + QString::fromLatin1(randomToken(24));
    // Stores everything the token exchange must match later. The challenge method defaults to
    // plain, as in checkGoogleRequest.
    m_codes.insert(
        code, {.providerId = google,
               .rawId = identity.rawId,
               .clientId = *request.queryValue(u"client_id"),
               .redirectUri = *request.queryValue(u"redirect_uri"),
               .offline = request.queryValue(u"access_type") == u"offline",
               .expiresAtMs = m_clock() + codeLifetimeMs,
               .codeChallenge = request.queryValue(u"code_challenge").value_or(QString()),
               .codeChallengeMethod =
                   request.queryValue(u"code_challenge_method").value_or(QStringLiteral("plain"))});
    // The fields go in this order, appended after the redirect address's own query: state when
    // sent, then code, scope and the fixed authuser and prompt.
    FormFields fields;
    if (const auto state = request.queryValue(u"state"))
        fields.append({QStringLiteral("state"), *state});
    fields.append({QStringLiteral("code"), code});
    fields.append({QStringLiteral("scope"), request.queryValue(u"scope").value_or(QString())});
    fields.append({QStringLiteral("authuser"), QStringLiteral("0")});
    fields.append({QStringLiteral("prompt"), QStringLiteral("consent")});
    return HttpResponse::redirect(302,
                                  withFields(QUrl(*request.queryValue(u"redirect_uri")), fields));
}

HttpResponse OAuthPages::googleToken(const HttpRequest& request) {
    const auto oauthError = [](int status, const char* error, const QString& description) {
        return HttpResponse::json(
            status, {{"error", error}, {"error_description", description.toStdString()}});
    };
    // The media type is compared exactly, so any other body type is refused before the form is
    // read.
    if (request.mediaType() != "application/x-www-form-urlencoded")
        return oauthError(400, "invalid_request",
                          QStringLiteral("The body must be application/x-www-form-urlencoded"));
    const FormFields form = request.formBody();
    const QString grantType = formValue(form, u"grant_type").value_or(QString());
    if (grantType != u"authorization_code")
        return oauthError(400, "unsupported_grant_type",
                          QStringLiteral("Invalid grant_type: %1").arg(grantType));
    // Both the id and the secret must match the configured client; a missing one compares as
    // unequal.
    if (formValue(form, u"client_id") != m_clients.googleClientId ||
        formValue(form, u"client_secret") != m_clients.googleClientSecret)
        return oauthError(401, "invalid_client", QStringLiteral("The OAuth client was not found."));
    const std::optional<QString> code = formValue(form, u"code");
    if (!code || code->isEmpty())
        return oauthError(400, "invalid_request",
                          QStringLiteral("Missing required parameter: code"));

    // A code is good for one exchange, whatever its outcome.
    const std::optional<IssuedCode> issued = [&]() -> std::optional<IssuedCode> {
        const auto it = m_codes.find(*code);
        if (it == m_codes.end())
            return std::nullopt;
        IssuedCode taken = *it;
        // The code is erased before any check below, so a failed exchange also uses it up.
        m_codes.erase(it);
        return taken;
    }();
    // An Apple code, another client's code or an expired one all give invalid_grant. A code is
    // still accepted in the very millisecond of expiresAtMs, since only a time before now fails.
    if (!issued || issued->providerId != google || issued->clientId != m_clients.googleClientId ||
        issued->expiresAtMs < m_clock())
        return oauthError(400, "invalid_grant", QStringLiteral("Bad Request"));
    // Must equal the redirect_uri sent to authorize, character for character; an absent field also
    // mismatches.
    if (formValue(form, u"redirect_uri") != issued->redirectUri)
        return oauthError(400, "redirect_uri_mismatch", QStringLiteral("Bad Request"));
    const std::optional<QString> verifier = formValue(form, u"code_verifier");
    // A code issued with a challenge needs a well-formed, matching verifier, while a code issued
    // without one must not receive a verifier.
    if (!issued->codeChallenge.isEmpty()) {
        if (!verifier)
            return oauthError(400, "invalid_grant", QStringLiteral("Missing code verifier."));
        if (!isWellFormedVerifier(*verifier) ||
            !verifierMatches(*verifier, issued->codeChallenge, issued->codeChallengeMethod))
            return oauthError(400, "invalid_grant", QStringLiteral("Invalid code verifier."));
    } else if (verifier) {
        return oauthError(400, "invalid_request",
                          QStringLiteral("code_verifier was sent for a code issued without a "
                                         "code_challenge."));
    }
    // The identity is looked up again, so one removed since authorization can no longer be
    // exchanged.
    const std::optional<IdentityRecord> identity = m_store.identity(google, issued->rawId);
    if (!identity)
        return oauthError(400, "invalid_grant", QStringLiteral("Account has been deleted"));

    // Milliseconds become seconds. The ID token lives 3600 seconds, while expires_in reports 3599
    // for the access token.
    const long long now = m_clock() / 1000;
    const auto [givenName, familyName] = splitName(identity->displayName);
    // Both aud and azp hold the client id, and email_verified is always true for seeded
    // identities.
    const Json claims = {{"iss", "https://accounts.google.com"},
                         {"azp", m_clients.googleClientId.toStdString()},
                         {"aud", m_clients.googleClientId.toStdString()},
                         {"sub", identity->rawId.toStdString()},
                         {"email", identity->email.toStdString()},
                         {"email_verified", true},
                         {"name", identity->displayName.toStdString()},
                         {"given_name", givenName.toStdString()},
                         {"family_name", familyName.toStdString()},
                         {"iat", now},
                         {"exp", now + 3600}};
    Json answer = {{"access_token", "ya29.local-" + randomToken(32).toStdString()},
                   {"expires_in", 3599},
                   {"scope", "openid https://www.googleapis.com/auth/userinfo.email "
                             "https://www.googleapis.com/auth/userinfo.profile"},
                   {"token_type", "Bearer"},
                   {"id_token", Jwt::makeUnsigned(claims).toStdString()}};
    // Only codes from an access_type=offline request get a refresh token.
    if (issued->offline)
        answer["refresh_token"] = "1//local-" + randomToken(32).toStdString();
    return HttpResponse::json(200, answer);
}

// --- Apple ----------------------------------------------------------------------------------

std::optional<HttpResponse> OAuthPages::checkAppleRequest(const HttpRequest& request) const {
    // Unlike Google's 401, an unknown client gets a 400 here.
    if (request.queryValue(u"client_id") != m_clients.appleServicesId)
        return providerError(400, QStringLiteral("invalid_client"),
                             QStringLiteral("The client_id is not a registered Services ID."));
    if (!isRegisteredRedirect(request.queryValue(u"redirect_uri").value_or(QString())))
        return providerError(400, QStringLiteral("invalid_request"),
                             QStringLiteral("Invalid web redirect URL; it must be the sign-in "
                                            "relay's /callback."));
    // response_type is a space-separated list, so "code id_token" passes as long as "code" is
    // among its items.
    const QStringList types =
        request.queryValue(u"response_type").value_or(QString()).split(u' ', Qt::SkipEmptyParts);
    if (!types.contains(QStringLiteral("code")))
        return providerError(400, QStringLiteral("unsupported_response_type"),
                             QStringLiteral("response_type must include \"code\"."));
    const QStringList scopes =
        request.queryValue(u"scope").value_or(QString()).split(u' ', Qt::SkipEmptyParts);
    // Any non-empty scope, such as "name email", requires response_mode=form_post.
    if (!scopes.isEmpty() && request.queryValue(u"response_mode") != u"form_post")
        return providerError(400, QStringLiteral("invalid_request"),
                             QStringLiteral("response_mode must be form_post when name or email "
                                            "scope is requested."));
    return std::nullopt;
}

HttpResponse OAuthPages::appleAuthorize(const HttpRequest& request) {
    if (auto refusal = checkAppleRequest(request))
        return *refusal;
    const auto automatic = m_autoAnswers.constFind(QStringLiteral("apple"));
    if (automatic == m_autoAnswers.cend())
        return consentPage(request, apple, QStringLiteral("Apple"),
                           QStringLiteral("/oauth/apple/consent"));
    // A configured error follows the answer's queryDelivery choice, just as a success does.
    if (automatic->error) {
        FormFields fields{{QStringLiteral("error"), *automatic->error}};
        if (const auto state = request.queryValue(u"state"))
            fields.append({QStringLiteral("state"), *state});
        return appleDelivery(request, fields, automatic->queryDelivery);
    }
    const std::optional<IdentityRecord> identity = m_store.identity(apple, *automatic->identity);
    if (!identity)
        return providerError(
            400, QStringLiteral("Unknown identity"),
            QStringLiteral("No Apple identity %1 is seeded.").arg(*automatic->identity));
    return answerApple(request, *identity, *automatic);
}

HttpResponse OAuthPages::appleConsent(const HttpRequest& request) {
    if (auto refusal = checkAppleRequest(request))
        return *refusal;
    if (request.queryValue(u"deny")) {
        FormFields fields{{QStringLiteral("error"), QStringLiteral("user_cancelled_authorize")}};
        if (const auto state = request.queryValue(u"state"))
            fields.append({QStringLiteral("state"), *state});
        // A cancel from the consent page is always delivered by form post.
        return appleDelivery(request, fields, false);
    }
    const std::optional<IdentityRecord> identity =
        m_store.identity(apple, request.queryValue(u"identity").value_or(QString()));
    if (!identity)
        return providerError(400, QStringLiteral("Unknown identity"),
                             QStringLiteral("Choose one of the listed accounts."));
    // Takes its user-data and delivery choices from a default-constructed AutoAnswer.
    return answerApple(request, *identity, AutoAnswer{});
}

HttpResponse OAuthPages::answerApple(const HttpRequest& request, const IdentityRecord& identity,
                                     const AutoAnswer& options) {
    // The clock gives milliseconds, while the claims use seconds; Apple's ID token lasts 600
    // seconds.
    const long long now = m_clock() / 1000;
    Json claims = {{"iss", "https://appleid.apple.com"},
                   {"aud", m_clients.appleServicesId.toStdString()},
                   {"exp", now + 600},
                   {"iat", now},
                   {"sub", identity.rawId.toStdString()},
                   {"email", identity.email.toStdString()},
                   {"email_verified", true},
                   {"is_private_email", false},
                   {"auth_time", now},
                   {"nonce_supported", true}};
    // A nonce from the request is copied into the claims, so the caller can match the token to its
    // request.
    if (const auto nonce = request.queryValue(u"nonce"))
        claims["nonce"] = nonce->toStdString();

    const QString code = QStringLiteral("c.local-") + QString::fromLatin1(randomToken(24));
    // Apple codes carry no PKCE values and are tagged with the Apple provider id, so googleToken
    // refuses them.
    m_codes.insert(code, {.providerId = apple,
                          .rawId = identity.rawId,
                          .clientId = m_clients.appleServicesId,
                          .redirectUri = *request.queryValue(u"redirect_uri"),
                          .expiresAtMs = m_clock() + codeLifetimeMs});
    FormFields fields;
    if (const auto state = request.queryValue(u"state"))
        fields.append({QStringLiteral("state"), *state});
    fields.append({QStringLiteral("code"), code});
    // The ID token travels with the code at once, not after an exchange.
    fields.append({QStringLiteral("id_token"), QString::fromLatin1(Jwt::makeUnsigned(claims))});
    // The user JSON is sent only when the answer asks for it and a scope was requested. "Ada
    // Lovelace" becomes firstName "Ada" and lastName "Lovelace", alongside the email.
    if (options.includeUser && !request.queryValue(u"scope").value_or(QString()).isEmpty()) {
        const auto [firstName, lastName] = splitName(identity.displayName);
        const Json user = {
            {"name",
             {{"firstName", firstName.toStdString()}, {"lastName", lastName.toStdString()}}},
            {"email", identity.email.toStdString()}};
        fields.append({QStringLiteral("user"), QString::fromStdString(user.dump())});
    }
    return appleDelivery(request, fields, options.queryDelivery);
}

HttpResponse OAuthPages::appleDelivery(const HttpRequest& request, const FormFields& fields,
                                       bool queryDelivery) const {
    const QString redirect = *request.queryValue(u"redirect_uri");
    // 303 carries the fields in the redirect's query instead of a form post.
    if (queryDelivery)
        return HttpResponse::redirect(303, withFields(QUrl(redirect), fields));
    // response_mode=form_post: the browser posts the fields to the redirect address.
    QString inputs;
    // Names and values are HTML-escaped into hidden inputs, and the script submits the form on
    // load, so no click is needed.
    for (const auto& [name, value] : fields)
        inputs += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                      .arg(escapeHtml(name), escapeHtml(value));
    return HttpResponse::html(
        200, htmlPage(QStringLiteral("Sign in with Apple"),
                      QStringLiteral("<h1>Sign in with Apple</h1><form id=\"form-post\" "
                                     "method=\"post\" action=\"%1\">%2<button type=\"submit\">"
                                     "Continue</button></form><script>document.getElementById("
                                     "'form-post').submit();</script>")
                          .arg(escapeHtml(redirect), inputs)));
}

} // namespace zorvek::standin
