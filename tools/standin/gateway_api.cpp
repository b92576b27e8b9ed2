/*
 * Serves the gateway routes for profiles, albums (events), their sections, per-event settings and
 * media linking, with StandinStore holding the data. Each handler is a coroutine that first awaits
 * caller(). caller checks the ID token, asks AccountLookup whether the account is active, then
 * loads the store's account record. Any refusal comes back as an HttpResponse inside the variant
 * and is returned as it is. Routes for one event then use ownedEvent, so another account's album
 * looks missing. The injected Clock stamps created records and sets the search cutoff.
 */
#include "gateway_api.h"

#include "multipart_form.h"
#include "profile_document.h"
#include "random_ids.h"

#include <QDateTime>
#include <QRegularExpression>

namespace zorvek::standin {

namespace {

// Validation refusals name the problem in "error_message", which clients read before "message".
HttpResponse invalid(const QString& problem) {
    // Every validation refusal has status 400 and the message "Validation failed"; only
    // error_message differs.
    return HttpResponse::error(400, QStringLiteral("Validation failed"),
                               {{"error_message", problem.toStdString()}});
}

HttpResponse notFound(const QString& what) {
    return HttpResponse::error(404, what + QStringLiteral(" not found"));
}

// The default message is "Success"; the create routes pass their own, such as "Event created".
HttpResponse success(const Json& data, const char* message = "Success") {
    return HttpResponse::json(200, {{"message", message}, {"data", data}});
}

// The album link is built from the request origin: origin O and id "e1" give
// "O/dashboard/albums/e1".
std::string albumUrl(const QString& origin, const QString& eventId) {
    return (origin + QStringLiteral("/dashboard/albums/") + eventId).toStdString();
}

// Absent optional text is written as JSON null rather than left out.
Json optionalText(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json listedEvent(const EventRecord& event, const QString& origin) {
    Json sections = Json::array();
    for (const SectionRecord& section : event.sections) {
        sections.push_back(
            {{"id", section.id.toStdString()},
             {"name", section.name.toStdString()},
             {"url", albumUrl(origin, event.id) + "/sections/" + section.id.toStdString()},
             {"order", section.order}});
    }
    // Each section url adds "/sections/<id>" to the album url. event_date is null when the event
    // has none, and created_at is UTC ISO text with milliseconds.
    return {{"id", event.id.toStdString()},
            {"name", event.name.toStdString()},
            {"url", albumUrl(origin, event.id)},
            {"event_date", optionalText(event.eventDate)},
            {"created_at", QDateTime::fromMSecsSinceEpoch(event.createdAtMs, Qt::UTC)
                               .toString(Qt::ISODateWithMs)
                               .toStdString()},
            {"sections", sections}};
}

// Search hits carry client_name instead of dates. They include a sections list only when
// showSection asked for one.
Json searchHit(const EventRecord& event, const QString& origin, bool withSections) {
    Json hit = {{"id", event.id.toStdString()},
                {"name", event.name.toStdString()},
                {"client_name", optionalText(event.clientName)},
                {"url", albumUrl(origin, event.id)}};
    if (withSections) {
        Json sections = Json::array();
        for (const SectionRecord& section : event.sections)
            sections.push_back(
                {{"id", section.id.toStdString()}, {"name", section.name.toStdString()}});
        hit["sections"] = sections;
    }
    return hit;
}

// A positive whole number from a query parameter, or none when it is something else.
std::optional<int> positiveNumber(const QString& text, int maximum) {
    // Text such as "2.5" or "abc" fails toInt. That text, 0, or a value above maximum all give
    // none.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > maximum)
        return std::nullopt;
    return value;
}

// The JSON object of a create request, or the refusal.
std::variant<Json, HttpResponse> jsonObjectBody(const HttpRequest& request) {
    // The media type is checked before parsing. Parsing runs with exceptions off, so broken JSON
    // becomes a discarded value and fails the object check.
    if (request.mediaType() != "application/json")
        return invalid(QStringLiteral("The body must be JSON (Content-Type: application/json)"));
    Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (!body.is_object())
        return invalid(QStringLiteral("The body must be a JSON object"));
    return body;
}

// A member that must be a non-empty text after trimming, or the refusal.
std::variant<QString, HttpResponse> requiredName(const Json& body, const char* member,
                                                 const QString& label) {
    const auto it = body.find(member);
    if (it == body.end() || !it->is_string())
        return invalid(QStringLiteral("%1 is required").arg(label));
    // Surrounding whitespace is trimmed from the stored value, so "  Party " becomes "Party", and
    // "   " is refused.
    const QString value = QString::fromStdString(it->get<std::string>()).trimmed();
    if (value.isEmpty())
        return invalid(QStringLiteral("%1 is required").arg(label));
    return value;
}

} // namespace

GatewayApi::GatewayApi(StandinStore& store, const IdTokenVerifier& verifier,
                       AccountLookup& accounts, ObjectChecker& objects, Clock clock)
    : m_store(store)
    , m_verifier(verifier)
    , m_accounts(accounts)
    , m_objects(objects)
    , m_clock(std::move(clock)) {}

void GatewayApi::addRoutes(Router& router) {
    // Path parts in braces, such as eventId, reach the handlers through RouteParams.
    router.add(
        "GET", QStringLiteral("/user/single"),
        [this](const HttpRequest& request, const RouteParams&) { return userSingle(request); });
    router.add(
        "GET", QStringLiteral("/api/v3/events/sections"),
        [this](const HttpRequest& request, const RouteParams&) { return listEvents(request); });
    router.add(
        "GET", QStringLiteral("/events/text"),
        [this](const HttpRequest& request, const RouteParams&) { return searchEvents(request); });
    router.add(
        "POST", QStringLiteral("/api/v3/android/event"),
        [this](const HttpRequest& request, const RouteParams&) { return createEvent(request); });
    router.add("POST", QStringLiteral("/api/v3/events/{eventId}/sections"),
               [this](const HttpRequest& request, const RouteParams& params) {
                   return createSection(request, params.value(QStringLiteral("eventId")));
               });
    router.add("GET", QStringLiteral("/api/v3/event-settings/{eventId}"),
               [this](const HttpRequest& request, const RouteParams& params) {
                   return eventSettings(request, params.value(QStringLiteral("eventId")));
               });
    router.add(
        "POST", QStringLiteral("/api/v3/media/link"),
        [this](const HttpRequest& request, const RouteParams&) { return linkMedia(request); });
}

Task<std::variant<AccountRecord, HttpResponse>> GatewayApi::caller(const HttpRequest& request) {
    // Token problems and inactive accounts give 401 with error "Unauthorized". An unreachable
    // account service gives 503. An active account that the store lacks, or whose gateway flag is
    // off, gives 404.
    const auto verified = m_verifier.verify(request);
    if (const auto* refusal = std::get_if<IdTokenVerifier::Refusal>(&verified))
        co_return HttpResponse::error(401, refusal->message, {{"error", "Unauthorized"}});
    const QString uid = std::get<QString>(verified);
    // The lookup task is held in a named variable before co_await, like every other await in this
    // file.
    Task<AccountLookup::Status> lookup = m_accounts.status(uid);
    switch (co_await std::move(lookup)) {
    case AccountLookup::Status::active:
        break;
    case AccountLookup::Status::missing:
        co_return HttpResponse::error(
            401,
            QStringLiteral("There is no user record corresponding to the provided "
                           "identifier."),
            {{"error", "Unauthorized"}});
    case AccountLookup::Status::disabled:
        co_return HttpResponse::error(401, QStringLiteral("The user record is disabled."),
                                      {{"error", "Unauthorized"}});
    case AccountLookup::Status::unavailable:
        co_return HttpResponse::error(503, QStringLiteral("The authentication service is "
                                                          "unavailable"));
    }
    // The account status comes from AccountLookup but the record comes from the store, so both
    // must agree for the call to pass.
    std::optional<AccountRecord> account = m_store.account(uid);
    if (!account || !account->gateway)
        co_return notFound(QStringLiteral("User"));
    co_return std::move(*account);
}

std::optional<EventRecord> GatewayApi::ownedEvent(const AccountRecord& account,
                                                  const QString& eventId) {
    std::optional<EventRecord> event = m_store.event(eventId);
    // An event owned by another uid is reported the same way as one that does not exist.
    if (!event || event->uid != account.uid)
        return std::nullopt;
    return event;
}

Task<HttpResponse> GatewayApi::userSingle(const HttpRequest& request) {
    auto identifying = caller(request);
    auto found = co_await std::move(identifying);
    if (auto* refusal = std::get_if<HttpResponse>(&found)) {
        // The service answers an account it does not hold with an empty profile, not an error.
        if (refusal->status == 404)
            co_return HttpResponse::json(200, {{"message", "User not found"}, {"data", nullptr}});
        co_return std::move(*refusal);
    }
    const AccountRecord& account = std::get<AccountRecord>(found);
    // A stored profileOverride replaces the built profile; text that does not parse as JSON is
    // sent as null data.
    if (account.profileOverride) {
        const Json data = Json::parse(*account.profileOverride, nullptr, false);
        co_return success(data.is_discarded() ? Json(nullptr) : data);
    }
    co_return success(profileDocument(account, request.origin));
}

Task<HttpResponse> GatewayApi::listEvents(const HttpRequest& request) {
    auto identifying = caller(request);
    auto found = co_await std::move(identifying);
    if (auto* refusal = std::get_if<HttpResponse>(&found))
        co_return std::move(*refusal);
    const AccountRecord& account = std::get<AccountRecord>(found);

    // The pageSize setting gives the default limit, 10 when unset; an explicit limit may be 1 to
    // 100.
    const int defaultLimit = std::stoi(m_store.setting("pageSize").value_or("10"));
    int page = 1;
    int limit = defaultLimit;
    // A page of "0", "-1" or "abc" is refused rather than replaced by the default.
    if (const auto value = request.queryValue(u"page")) {
        const auto number = positiveNumber(*value, 1'000'000);
        if (!number)
            co_return invalid(QStringLiteral("page must be a whole number from 1"));
        page = *number;
    }
    if (const auto value = request.queryValue(u"limit")) {
        const auto number = positiveNumber(*value, 100);
        if (!number)
            co_return invalid(QStringLiteral("limit must be a whole number from 1 to 100"));
        limit = *number;
    }

    // Pages start at 1: page 3 with limit 10 asks the store for offset 20 and up to 10 events.
    const StandinStore::EventPage result =
        m_store.eventPage(account.uid, (page - 1) * limit, limit);
    Json events = Json::array();
    for (const EventRecord& event : result.events)
        events.push_back(listedEvent(event, request.origin));
    // The links reuse the limit in effect, so following next keeps the same page size. next is
    // null when the store reports no more events, and prev is null on page 1.
    const auto pageUrl = [&](int number) {
        return (request.origin +
                QStringLiteral("/api/v3/events/sections?page=%1&limit=%2").arg(number).arg(limit))
            .toStdString();
    };
    co_return success({{"events", events},
                       {"next", result.hasMore ? Json(pageUrl(page + 1)) : Json(nullptr)},
                       {"prev", page > 1 ? Json(pageUrl(page - 1)) : Json(nullptr)}});
}

Task<HttpResponse> GatewayApi::searchEvents(const HttpRequest& request) {
    auto identifying = caller(request);
    auto found = co_await std::move(identifying);
    if (auto* refusal = std::get_if<HttpResponse>(&found))
        co_return std::move(*refusal);
    const AccountRecord& account = std::get<AccountRecord>(found);

    // Only an absent text is refused; an empty or blank text is passed on after trimming.
    const std::optional<QString> text = request.queryValue(u"text");
    if (!text)
        co_return invalid(QStringLiteral("text is required"));
    // showSection counts only when it reads "true" in any letter case; an absent or other value
    // leaves sections out.
    const bool withSections = request.queryValue(u"showSection")
                                  .value_or(QString())
                                  .compare(u"true", Qt::CaseInsensitive) == 0;
    // New albums reach the search index after the configured lag.
    const qint64 lagMs = std::stoll(m_store.setting("searchDelayMs").value_or("0"));
    Json hits = Json::array();
    // With a lag of 5000 ms and a clock reading of 100000, the store is asked with the cutoff
    // 95000.
    for (const EventRecord& event :
         m_store.searchEvents(account.uid, text->trimmed(), m_clock() - lagMs))
        hits.push_back(searchHit(event, request.origin, withSections));
    co_return success(hits);
}

Task<HttpResponse> GatewayApi::createEvent(const HttpRequest& request) {
    auto identifying = caller(request);
    auto found = co_await std::move(identifying);
    if (auto* refusal = std::get_if<HttpResponse>(&found))
        co_return std::move(*refusal);
    const AccountRecord& account = std::get<AccountRecord>(found);

    auto parsed = jsonObjectBody(request);
    if (auto* refusal = std::get_if<HttpResponse>(&parsed))
        co_return std::move(*refusal);
    const Json& body = std::get<Json>(parsed);
    auto name = requiredName(body, "name", QStringLiteral("Event name"));
    if (auto* refusal = std::get_if<HttpResponse>(&name))
        co_return std::move(*refusal);

    std::optional<QString> eventDate;
    // When present, event_date must be text of this exact form and also a real date. A null or a
    // number becomes empty text and fails the pattern. A day that does not exist in its month
    // matches the pattern but fails the date parse.
    if (const auto it = body.find("event_date"); it != body.end()) {
        static const QRegularExpression form(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
        const QString text =
            it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
        if (!form.match(text).hasMatch() || !QDateTime::fromString(text, Qt::ISODate).isValid())
            co_return invalid(QStringLiteral("event_date must be a date such as "
                                             "2025-03-04T16:00:00Z"));
        eventDate = text;
    }
    // The event is stamped with the injected clock; the response data is only the new id.
    const EventRecord event =
        m_store.createEvent(account.uid, std::get<QString>(name), eventDate, m_clock());
    co_return success(event.id.toStdString(), "Event created");
}

Task<HttpResponse> GatewayApi::createSection(const HttpRequest& request, QString eventId) {
    auto identifying = caller(request);
    auto found = co_await std::move(identifying);
    if (auto* refusal = std::get_if<HttpResponse>(&found))
        co_return std::move(*refusal);
    const AccountRecord& account = std::get<AccountRecord>(found);
    // Ownership is checked before the body is read, so another account's album gives 404 even when
    // the body is malformed.
    if (!ownedEvent(account, eventId))
        co_return notFound(QStringLiteral("Event"));

    auto parsed = jsonObjectBody(request);
    if (auto* refusal = std::get_if<HttpResponse>(&parsed))
        co_return std::move(*refusal);
    const Json& body = std::get<Json>(parsed);
    auto name = requiredName(body, "name", QStringLiteral("Section name"));
    if (auto* refusal = std::get_if<HttpResponse>(&name))
        co_return std::move(*refusal);
    std::optional<QString> description;
    // description is optional; when present it must be a string, and it is stored untrimmed.
    if (const auto it = body.find("description"); it != body.end()) {
        if (!it->is_string())
            co_return invalid(QStringLiteral("description must be a text"));
        description = QString::fromStdString(it->get<std::string>());
    }
    const SectionRecord section =
        m_store.createSection(eventId, std::get<QString>(name), description);
    co_return success(section.id.toStdString(), "Section created");
}

Task<HttpResponse> GatewayApi::eventSettings(const HttpRequest& request, QString eventId) {
    auto identifying = caller(request);
    auto found = co_await std::move(identifying);
    if (auto* refusal = std::get_if<HttpResponse>(&found))
        co_return std::move(*refusal);
    if (!ownedEvent(std::get<AccountRecord>(found), eventId))
        co_return notFound(QStringLiteral("Event"));

    const EventSettingsRecord settings = m_store.eventSettings(eventId);
    // Stored raw settings text replaces the built document; text that does not parse as JSON
    // yields null data.
    if (settings.rawData) {
        const Json data = Json::parse(*settings.rawData, nullptr, false);
        co_return success(data.is_discarded() ? Json(nullptr) : data);
    }
    co_return success({{"id", eventId.toStdString()},
                       {"upload_resolution", uploadResolutionJson(settings.uploadResolution)}});
}

Task<HttpResponse> GatewayApi::linkMedia(const HttpRequest& request) {
    auto identifying = caller(request);
    auto found = co_await std::move(identifying);
    if (auto* refusal = std::get_if<HttpResponse>(&found))
        co_return std::move(*refusal);
    // The account is copied out of the variant, and it is read again from the store after the
    // storage check.
    const AccountRecord account = std::get<AccountRecord>(found);

    if (request.mediaType() != "multipart/form-data")
        co_return invalid(QStringLiteral("The media link expects a multipart/form-data body"));
    auto parsed = parseMultipartForm(request.header("Content-Type"), request.body);
    if (auto* problem = std::get_if<QString>(&parsed))
        co_return invalid(*problem);
    const FormFields& fields = std::get<FormFields>(parsed);

    QHash<QString, QString> values;
    // All six fields must be present. They are checked in this order, so the first missing one is
    // the one named.
    for (const char* name :
         {"event_id", "section_id", "s3_link", "source", "original_filename", "bucket"}) {
        const QString key = QString::fromLatin1(name);
        const std::optional<QString> value = formValue(fields, key);
        if (!value)
            co_return invalid(QStringLiteral("%1 is required").arg(key));
        values.insert(key, *value);
    }
    // section_id may be empty (an album without sections); every other field needs a value.
    for (const char* name : {"event_id", "s3_link", "source", "original_filename", "bucket"}) {
        if (values.value(QString::fromLatin1(name)).isEmpty())
            co_return invalid(
                QStringLiteral("%1 must not be empty").arg(QString::fromLatin1(name)));
    }

    // Ownership is checked only after every field passes, so a missing field is reported before an
    // unknown album.
    const std::optional<EventRecord> event =
        ownedEvent(account, values.value(QStringLiteral("event_id")));
    if (!event)
        co_return notFound(QStringLiteral("Event"));
    const QString sectionId = values.value(QStringLiteral("section_id"));
    // A non-empty section_id must name one of this album's sections.
    if (!sectionId.isEmpty() &&
        std::none_of(event->sections.begin(), event->sections.end(),
                     [&](const SectionRecord& section) { return section.id == sectionId; }))
        co_return notFound(QStringLiteral("Section"));
    // The bucket must equal the checker's own bucket exactly.
    if (values.value(QStringLiteral("bucket")) != m_objects.bucket())
        co_return invalid(
            QStringLiteral("Unknown bucket %1").arg(values.value(QStringLiteral("bucket"))));
    const QString s3Link = values.value(QStringLiteral("s3_link"));
    // A bare "/" is refused, because the key after the slash would be empty.
    if (!s3Link.startsWith(u'/') || s3Link.size() < 2)
        co_return invalid(QStringLiteral("s3_link must be the object's path, such as "
                                         "/temp/prod/IMG_0001.JPG"));

    // The same 403 answers both quota checks.
    const HttpResponse quotaReached = HttpResponse::error(
        403, QStringLiteral("upload media limitation has been reached"), {{"error", "Forbidden"}});
    // This first check refuses an account already at or over its limit before storage is asked. An
    // account with no limit skips both checks.
    if (account.quotaLimitBytes && account.quotaUsedBytes >= *account.quotaLimitBytes)
        co_return quotaReached;

    // Every task here is made before it is awaited: g++ 12 destroys temporaries of a co_await
    // expression twice.
    const QString key = s3Link.sliced(1);
    // The object key drops the leading slash: "/temp/prod/IMG_0001.JPG" is checked as
    // "temp/prod/IMG_0001.JPG".
    Task<ObjectChecker::Result> asking = m_objects.check(key);
    const ObjectChecker::Result object = co_await std::move(asking);
    // A missing object counts as a bad request (400); a storage failure gives 502 with the
    // checker's detail.
    if (object.outcome == ObjectChecker::Result::Outcome::missing)
        co_return invalid(QStringLiteral("The file %1 was not found in the bucket").arg(s3Link));
    if (object.outcome == ObjectChecker::Result::Outcome::unavailable)
        co_return HttpResponse::error(
            502, QStringLiteral("Storage is unavailable: %1").arg(object.detail));

    // The account may have changed while the bucket answered.
    const std::optional<AccountRecord> now = m_store.account(account.uid);
    if (!now)
        co_return notFound(QStringLiteral("User"));
    // This check counts the new object. With a limit of 1000 and 900 used, a 100-byte object fits
    // exactly, but a 101-byte one is refused.
    if (now->quotaLimitBytes && now->quotaUsedBytes + object.sizeBytes > *now->quotaLimitBytes)
        co_return quotaReached;

    // The record gets a fresh object id, the size the storage check reported, and the creation
    // time from the clock.
    const MediaRecord media{.id = newObjectId(),
                            .uid = account.uid,
                            .eventId = event->id,
                            .sectionId = sectionId,
                            .s3Link = s3Link,
                            .bucket = values.value(QStringLiteral("bucket")),
                            .source = values.value(QStringLiteral("source")),
                            .originalFilename = values.value(QStringLiteral("original_filename")),
                            .sizeBytes = object.sizeBytes,
                            .createdAtMs = m_clock()};
    // Media is registered only after both quota checks and the storage check have passed; the
    // response returns only the new id.
    m_store.registerMedia(media);
    co_return success(media.id.toStdString(), "Media linked");
}

} // namespace zorvek::standin
