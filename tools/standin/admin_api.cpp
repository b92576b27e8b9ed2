/*
 * Serves the admin HTTP interface. Its routes read and change the store, the release and installer
 * offered to the app, the OAuth auto-answers and the fault rules, and they mint ID tokens.
 * addRoutes registers each path on a Router, and every route except /admin/health goes through
 * addGuarded, which checks X-Admin-Token before the handler runs. Handlers parse bodies with
 * jsonBody and validate every member before changing anything, answering 400 with a readable
 * message. An unknown account, album, provider or fault gets 404. Otherwise the answer is JSON,
 * often {"ok": true} plus details built by done.
 */
#include "admin_api.h"

#include "jwt.h"
#include "seed_document.h"

#include <sodium.h>

namespace zorvek::standin {

namespace {

HttpResponse badRequest(const QString& problem) {
    return HttpResponse::error(400, problem);
}

// Merges `extra` into {"ok": true}; a key "ok" in `extra` would overwrite it.
HttpResponse done(const Json& extra = Json::object()) {
    Json document = {{"ok", true}};
    document.update(extra);
    return HttpResponse::json(200, document);
}

// The request's JSON body, or none when it is not JSON (any value, not only objects).
std::optional<Json> jsonBody(const HttpRequest& request) {
    // Parsing with exceptions off returns a discarded value instead of throwing, so malformed and
    // empty bodies both become nullopt.
    Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (body.is_discarded())
        return std::nullopt;
    return body;
}

// Sizes are compared first because sodium_memcmp compares a fixed number of bytes from both
// buffers. The byte comparison takes the same time wherever the tokens differ.
bool sameToken(const QByteArray& given, const QByteArray& expected) {
    return given.size() == expected.size() &&
           sodium_memcmp(given.constData(), expected.constData(),
                         static_cast<std::size_t>(expected.size())) == 0;
}

// Builds an account's admin view. Each of its events becomes an album listing its sections and its
// effective upload resolution. settingsOverridden is true only when raw settings data is stored,
// and a missing quota limit appears as null, meaning unlimited.
Json accountJson(StandinStore& store, const AccountRecord& account) {
    Json albums = Json::array();
    for (const EventRecord& event : store.events(account.uid)) {
        Json sections = Json::array();
        for (const SectionRecord& section : event.sections)
            sections.push_back({{"id", section.id.toStdString()},
                                {"name", section.name.toStdString()},
                                {"order", section.order}});
        const EventSettingsRecord settings = store.eventSettings(event.id);
        albums.push_back({{"id", event.id.toStdString()},
                          {"name", event.name.toStdString()},
                          {"uploadResolution", settings.uploadResolution.toStdString()},
                          {"settingsOverridden", settings.rawData.has_value()},
                          {"sections", sections}});
    }
    return {
        {"uid", account.uid.toStdString()},
        {"email", account.email.toStdString()},
        {"displayName", account.displayName.toStdString()},
        {"gateway", account.gateway},
        {"disabled", account.disabled},
        {"quota",
         {{"limitBytes", account.quotaLimitBytes ? Json(*account.quotaLimitBytes) : Json(nullptr)},
          {"usedBytes", account.quotaUsedBytes}}},
        {"profileOverridden", account.profileOverride.has_value()},
        {"albums", albums}};
}

Json mediaJson(const MediaRecord& media) {
    return {{"id", media.id.toStdString()},
            {"uid", media.uid.toStdString()},
            {"eventId", media.eventId.toStdString()},
            {"sectionId", media.sectionId.toStdString()},
            {"s3Link", media.s3Link.toStdString()},
            {"bucket", media.bucket.toStdString()},
            {"source", media.source.toStdString()},
            {"originalFilename", media.originalFilename.toStdString()},
            {"sizeBytes", media.sizeBytes},
            {"createdAtMs", media.createdAtMs}};
}

} // namespace

AdminApi::AdminApi(Parts parts, QByteArray adminToken, QString firebaseProject, Reseed reseed,
                   Clock clock)
    : m_parts(parts)
    , m_adminToken(std::move(adminToken))
    , m_firebaseProject(std::move(firebaseProject))
    , m_reseed(std::move(reseed))
    , m_clock(std::move(clock)) {}

// The lambda captures `this`, so the AdminApi must outlive the router. The token check precedes
// the handler on every request, and a mismatch answers 401 without calling the handler. Both
// outcomes are wrapped as already completed responses.
void AdminApi::addGuarded(Router& router, QByteArray method, const QString& pattern,
                          Handler handler) {
    router.add(std::move(method), pattern,
               [this, handler = std::move(handler)](const HttpRequest& request,
                                                    const RouteParams& params) {
                   if (!sameToken(request.header("X-Admin-Token"), m_adminToken))
                       return readyResponse(HttpResponse::error(
                           401, QStringLiteral("The admin interface needs the header "
                                               "X-Admin-Token with the --admin-token value")));
                   return readyResponse(handler(request, params));
               });
}

void AdminApi::addRoutes(Router& router) {
    // The one route answered without the token.
    router.add("GET", QStringLiteral("/admin/health"), [](const HttpRequest&, const RouteParams&) {
        return readyResponse(HttpResponse::json(200, {{"status", "ok"}}));
    });
    addGuarded(router, "GET", QStringLiteral("/admin/state"),
               [this](const HttpRequest&, const RouteParams&) { return state(); });
    addGuarded(
        router, "POST", QStringLiteral("/admin/reset"),
        [this](const HttpRequest& request, const RouteParams&) { return reseed(request, false); });
    addGuarded(
        router, "POST", QStringLiteral("/admin/seed"),
        [this](const HttpRequest& request, const RouteParams&) { return reseed(request, true); });
    addGuarded(
        router, "PUT", QStringLiteral("/admin/config"),
        [this](const HttpRequest& request, const RouteParams&) { return setConfig(request); });
    addGuarded(router, "PUT", QStringLiteral("/admin/accounts/{uid}/quota"),
               [this](const HttpRequest& request, const RouteParams& params) {
                   return setQuota(request, params.value(QStringLiteral("uid")));
               });
    addGuarded(router, "PUT", QStringLiteral("/admin/accounts/{uid}/profile"),
               [this](const HttpRequest& request, const RouteParams& params) {
                   return setProfile(request, params.value(QStringLiteral("uid")));
               });
    addGuarded(router, "DELETE", QStringLiteral("/admin/accounts/{uid}/profile"),
               [this](const HttpRequest&, const RouteParams& params) {
                   // Clears the override; false from the store means the uid is unknown.
                   if (!m_parts.store.setProfileOverride(params.value(QStringLiteral("uid")),
                                                         std::nullopt))
                       return HttpResponse::error(404, QStringLiteral("No such account"));
                   return done();
               });
    addGuarded(router, "PUT", QStringLiteral("/admin/events/{eventId}/settings"),
               [this](const HttpRequest& request, const RouteParams& params) {
                   return setEventSettings(request, params.value(QStringLiteral("eventId")));
               });
    addGuarded(router, "GET", QStringLiteral("/admin/media"),
               [this](const HttpRequest& request, const RouteParams&) { return media(request); });
    addGuarded(router, "GET", QStringLiteral("/admin/version"),
               [this](const HttpRequest&, const RouteParams&) {
                   return HttpResponse::json(200, m_parts.versions.release());
               });
    addGuarded(
        router, "PUT", QStringLiteral("/admin/version"),
        [this](const HttpRequest& request, const RouteParams&) { return setRelease(request); });
    addGuarded(router, "GET", QStringLiteral("/admin/installer"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return HttpResponse::json(200, m_parts.installer.describe(request.origin));
               });
    addGuarded(
        router, "PUT", QStringLiteral("/admin/installer"),
        [this](const HttpRequest& request, const RouteParams&) { return putInstaller(request); });
    addGuarded(router, "PUT", QStringLiteral("/admin/installer/options"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return setInstallerOptions(request);
               });
    addGuarded(router, "PUT", QStringLiteral("/admin/oauth/{provider}"),
               [this](const HttpRequest& request, const RouteParams& params) {
                   return setAutoAnswer(request, params.value(QStringLiteral("provider")));
               });
    addGuarded(router, "DELETE", QStringLiteral("/admin/oauth/{provider}"),
               [this](const HttpRequest&, const RouteParams& params) {
                   const QString provider = params.value(QStringLiteral("provider"));
                   // Same provider check as setAutoAnswer. Clearing an answer that was never set
                   // still succeeds.
                   if (provider != u"google" && provider != u"apple")
                       return HttpResponse::error(404, QStringLiteral("The provider is google "
                                                                      "or apple"));
                   m_parts.oauth.setAutoAnswer(provider, std::nullopt);
                   return done();
               });
    addGuarded(router, "GET", QStringLiteral("/admin/faults"),
               [this](const HttpRequest&, const RouteParams&) {
                   return HttpResponse::json(200, m_parts.faults.toJson());
               });
    addGuarded(
        router, "POST", QStringLiteral("/admin/faults"),
        [this](const HttpRequest& request, const RouteParams&) { return addFault(request); });
    addGuarded(router, "DELETE", QStringLiteral("/admin/faults"),
               [this](const HttpRequest&, const RouteParams&) {
                   m_parts.faults.clear();
                   return done();
               });
    addGuarded(router, "DELETE", QStringLiteral("/admin/faults/{id}"),
               [this](const HttpRequest&, const RouteParams& params) {
                   bool ok = false;
                   // A non-numeric id and an id with no rule both answer 404.
                   const int id = params.value(QStringLiteral("id")).toInt(&ok);
                   if (!ok || !m_parts.faults.remove(id))
                       return HttpResponse::error(404, QStringLiteral("No such fault"));
                   return done();
               });
    addGuarded(
        router, "POST", QStringLiteral("/admin/tokens"),
        [this](const HttpRequest& request, const RouteParams&) { return mintToken(request); });
}

// Snapshot of everything the admin routes change. Unset settings show their defaults, 10 for
// pageSize and 0 for searchDelayMs, and stored values are parsed back with stoi and stoll.
HttpResponse AdminApi::state() {
    StandinStore& store = m_parts.store;
    Json accounts = Json::array();
    for (const AccountRecord& account : store.accounts())
        accounts.push_back(accountJson(store, account));
    return HttpResponse::json(
        200, {{"accounts", accounts},
              {"config",
               {{"pageSize", std::stoi(store.setting("pageSize").value_or("10"))},
                {"searchDelayMs", std::stoll(store.setting("searchDelayMs").value_or("0"))}}},
              {"release", m_parts.versions.release()},
              {"oauth", m_parts.oauth.autoAnswersJson()},
              {"faults", m_parts.faults.toJson()}});
}

// For /admin/reset (fromBody false), the callback receives nullopt. For /admin/seed, an unparsable
// body is rejected before the callback runs. The callback's message, if it returns one, becomes
// the 400 text.
HttpResponse AdminApi::reseed(const HttpRequest& request, bool fromBody) {
    std::optional<Json> seed;
    if (fromBody) {
        seed = jsonBody(request);
        if (!seed)
            return badRequest(QStringLiteral("The seed must be a JSON document"));
    }
    if (const std::optional<QString> problem = m_reseed(seed))
        return badRequest(*problem);
    return done();
}

HttpResponse AdminApi::setConfig(const HttpRequest& request) {
    const std::optional<Json> body = jsonBody(request);
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("The config is a JSON object"));
    // Returns an empty optional when the member is absent, the value when it is an integer within
    // [minimum, maximum], and error text otherwise. For example, {"pageSize": 0} gives "pageSize"
    // must be a whole number from 1 to 100.
    const auto read = [&](const char* name, long long minimum,
                          long long maximum) -> std::variant<std::optional<long long>, QString> {
        const auto it = body->find(name);
        if (it == body->end())
            return std::optional<long long>();
        if (!it->is_number_integer() || it->get<long long>() < minimum ||
            it->get<long long>() > maximum)
            return QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                .arg(QString::fromUtf8(name))
                .arg(minimum)
                .arg(maximum);
        return std::optional<long long>(it->get<long long>());
    };
    const auto pageSize = read("pageSize", 1, 100);
    const auto searchDelay = read("searchDelayMs", 0, 600'000);
    // Range errors are reported before unknown members, with pageSize checked first. Because
    // writes come only after every check, {"pageSize": 5, "colour": 1} fails on colour and stores
    // nothing.
    for (const auto* value : {&pageSize, &searchDelay}) {
        if (const auto* problem = std::get_if<QString>(value))
            return badRequest(*problem);
    }
    for (const auto& [name, _] : body->items()) {
        if (name != "pageSize" && name != "searchDelayMs")
            return badRequest(QStringLiteral("Unknown config member \"%1\" (pageSize, "
                                             "searchDelayMs)")
                                  .arg(QString::fromStdString(name)));
    }
    // Only members that were present are written; absent ones keep their stored value.
    if (const auto value = std::get<std::optional<long long>>(pageSize))
        m_parts.store.setSetting("pageSize", std::to_string(*value));
    if (const auto value = std::get<std::optional<long long>>(searchDelay))
        m_parts.store.setSetting("searchDelayMs", std::to_string(*value));
    return done();
}

HttpResponse AdminApi::setQuota(const HttpRequest& request, const QString& uid) {
    const std::optional<Json> body = jsonBody(request);
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("The quota is a JSON object such as "
                                         "{\"limitBytes\": 1000, \"usedBytes\": 0}"));
    const std::optional<AccountRecord> account = m_parts.store.account(uid);
    if (!account)
        return HttpResponse::error(404, QStringLiteral("No such account"));
    // Starts from the stored values, so a body with one member changes only that one. An empty
    // object {} is accepted and rewrites the same values.
    std::optional<long long> limit = account->quotaLimitBytes;
    long long used = account->quotaUsedBytes;
    if (const auto it = body->find("limitBytes"); it != body->end()) {
        // null clears the limit, meaning unlimited. Negative or non-integer limits, including 1.5,
        // are rejected.
        if (it->is_null())
            limit.reset();
        else if (it->is_number_integer() && it->get<long long>() >= 0)
            limit = it->get<long long>();
        else
            return badRequest(QStringLiteral("\"limitBytes\" must be a whole number of at least "
                                             "0, or null for unlimited"));
    }
    if (const auto it = body->find("usedBytes"); it != body->end()) {
        if (!it->is_number_integer() || it->get<long long>() < 0)
            return badRequest(QStringLiteral("\"usedBytes\" must be a whole number of at least 0"));
        used = it->get<long long>();
    }
    m_parts.store.setQuota(uid, limit, used);
    // Echoes the quota as stored, with null for no limit.
    return done({{"limitBytes", limit ? Json(*limit) : Json(nullptr)}, {"usedBytes", used}});
}

HttpResponse AdminApi::setProfile(const HttpRequest& request, const QString& uid) {
    const std::optional<Json> body = jsonBody(request);
    if (!body || !body->is_object() || !body->contains("profile"))
        return badRequest(QStringLiteral("Send {\"profile\": <the \"data\" to answer with>}"));
    // The profile value is stored as its JSON text, whatever its type; false from the store means
    // no such account.
    if (!m_parts.store.setProfileOverride(uid, (*body)["profile"].dump()))
        return HttpResponse::error(404, QStringLiteral("No such account"));
    return done();
}

HttpResponse AdminApi::setEventSettings(const HttpRequest& request, const QString& eventId) {
    const std::optional<Json> body = jsonBody(request);
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("Send {\"uploadResolution\": \"large\"} or "
                                         "{\"data\": <the \"data\" to answer with>}"));
    if (!m_parts.store.event(eventId))
        return HttpResponse::error(404, QStringLiteral("No such album"));
    // Starts from the current settings. A valid uploadResolution replaces the whole record,
    // dropping any stored data, and a "data" member sent alongside is then applied again. So
    // {"uploadResolution": "large"} alone clears an earlier data override.
    EventSettingsRecord settings = m_parts.store.eventSettings(eventId);
    if (const auto it = body->find("uploadResolution"); it != body->end()) {
        const QString name =
            it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        if (!isResolutionName(name))
            return badRequest(QStringLiteral("\"uploadResolution\" must be one of original, "
                                             "large, medium, small, mini"));
        settings = {.uploadResolution = name};
    }
    if (const auto it = body->find("data"); it != body->end())
        settings.rawData = it->dump();
    m_parts.store.setEventSettings(eventId, settings);
    return done();
}

HttpResponse AdminApi::media(const HttpRequest& request) {
    Json list = Json::array();
    // Each filter comes from the query; when it is absent, the store receives nullopt for it.
    for (const MediaRecord& item :
         m_parts.store.media(request.queryValue(u"uid"), request.queryValue(u"eventId")))
        list.push_back(mediaJson(item));
    return HttpResponse::json(200, list);
}

HttpResponse AdminApi::setRelease(const HttpRequest& request) {
    const std::optional<Json> body = jsonBody(request);
    // Only parseability is checked here. updateRelease validates the shape, and its message
    // becomes the 400 text. The answer is the release as stored, not the body that was sent.
    if (!body)
        return badRequest(QStringLiteral("The release is a JSON object"));
    if (const std::optional<QString> problem = m_parts.versions.updateRelease(*body))
        return badRequest(*problem);
    return HttpResponse::json(200, m_parts.versions.release());
}

HttpResponse AdminApi::putInstaller(const HttpRequest& request) {
    // Without ?fileName the current file name is kept. The raw body bytes become the new
    // installer, described using the request's origin.
    const QString fileName = request.queryValue(u"fileName").value_or(m_parts.installer.fileName());
    if (const std::optional<QString> problem = m_parts.installer.replace(fileName, request.body))
        return badRequest(*problem);
    return HttpResponse::json(200, m_parts.installer.describe(request.origin));
}

HttpResponse AdminApi::setInstallerOptions(const HttpRequest& request) {
    const std::optional<Json> body = jsonBody(request);
    if (!body || !body->is_object())
        return badRequest(QStringLiteral("Send {\"signature\": \"valid\", \"omitLength\": false}"));
    // Both members are optional and both are validated before either is applied, so {"signature":
    // "bad", "omitLength": true} changes nothing.
    std::optional<InstallerRepository::Signature> signature;
    if (const auto it = body->find("signature"); it != body->end()) {
        signature = InstallerRepository::signatureFromName(
            it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString());
        if (!signature)
            return badRequest(QStringLiteral("\"signature\" must be one of valid, invalid, "
                                             "wrongPublisher, missing"));
    }
    std::optional<bool> omitLength;
    if (const auto it = body->find("omitLength"); it != body->end()) {
        if (!it->is_boolean())
            return badRequest(QStringLiteral("\"omitLength\" must be true or false"));
        omitLength = it->get<bool>();
    }
    if (signature)
        m_parts.installer.setSignature(*signature);
    if (omitLength)
        m_parts.installer.setOmitLength(*omitLength);
    return HttpResponse::json(200, m_parts.installer.describe(request.origin));
}

HttpResponse AdminApi::setAutoAnswer(const HttpRequest& request, const QString& provider) {
    if (provider != u"google" && provider != u"apple")
        return HttpResponse::error(404, QStringLiteral("The provider is google or apple"));
    const std::optional<Json> body = jsonBody(request);
    if (!body)
        return badRequest(QStringLiteral("Send {\"identity\": \"<raw id or e-mail>\"} or "
                                         "{\"error\": \"access_denied\"}"));
    auto answer = AutoAnswer::fromJson(*body);
    if (const auto* problem = std::get_if<QString>(&answer))
        return badRequest(*problem);
    const AutoAnswer& chosen = std::get<AutoAnswer>(answer);
    // The route name maps to the provider id used in the store; for example, apple becomes
    // apple.com. An answer naming an identity must match a seeded identity of that provider. An
    // answer without one is stored unchecked.
    const QString providerId =
        provider == u"google" ? QStringLiteral("google.com") : QStringLiteral("apple.com");
    if (chosen.identity && !m_parts.store.identity(providerId, *chosen.identity))
        return badRequest(
            QStringLiteral("No %1 identity %2 is seeded").arg(providerId, *chosen.identity));
    m_parts.oauth.setAutoAnswer(provider, chosen);
    return done();
}

HttpResponse AdminApi::addFault(const HttpRequest& request) {
    const std::optional<Json> body = jsonBody(request);
    if (!body)
        return badRequest(QStringLiteral("A fault is a JSON object"));
    auto rule = FaultRule::fromJson(*body);
    if (const auto* problem = std::get_if<QString>(&rule))
        return badRequest(*problem);
    // The fault set assigns the id, which is returned with 201 so the caller can later remove the
    // rule through /admin/faults/{id}.
    const int id = m_parts.faults.add(std::get<FaultRule>(std::move(rule)));
    return HttpResponse::json(201, {{"id", id}});
}

HttpResponse AdminApi::mintToken(const HttpRequest& request) {
    const std::optional<Json> body = jsonBody(request);
    // uid must be a string. email is copied only when it is a string and is ignored otherwise.
    if (!body || !body->is_object() || !body->contains("uid") || !(*body)["uid"].is_string())
        return badRequest(QStringLiteral("Send {\"uid\": \"...\"} and optionally \"email\" and "
                                         "\"expiresInSeconds\""));
    const std::string uid = (*body)["uid"].get<std::string>();
    // The default lifetime is one hour, and any integer is accepted. For example, -60 puts exp a
    // minute before iat, which mints an already expired token.
    long long expiresIn = 3600;
    if (const auto it = body->find("expiresInSeconds"); it != body->end()) {
        if (!it->is_number_integer())
            return badRequest(QStringLiteral("\"expiresInSeconds\" must be a whole number"));
        expiresIn = it->get<long long>();
    }
    // m_clock gives milliseconds, and the claims use whole seconds, so 5250 ms becomes 5.
    const long long now = m_clock() / 1000;
    const std::string project = m_firebaseProject.toStdString();
    // Claims shaped like a Firebase ID token for the configured project: the issuer is built from
    // the project, the audience is the project, and sub and user_id are both the uid.
    Json claims = {{"iss", "https://securetoken.google.com/" + project},
                   {"aud", project},
                   {"auth_time", now},
                   {"user_id", uid},
                   {"sub", uid},
                   {"iat", now},
                   {"exp", now + expiresIn}};
    if (const auto it = body->find("email"); it != body->end() && it->is_string())
        claims["email"] = *it;
    return HttpResponse::json(200, {{"idToken", Jwt::makeUnsigned(claims).toStdString()}});
}

} // namespace zorvek::standin
