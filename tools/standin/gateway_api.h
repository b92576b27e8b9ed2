#pragma once

#include "account_lookup.h"
#include "core/async/task.h"
#include "id_token_verifier.h"
#include "object_checker.h"
#include "router.h"
#include "standin_store.h"

#include <functional>
#include <variant>

namespace zorvek::standin {

// The service's REST gateway: the profile, the album listing and search, creating albums and
// sections, album settings and the media link. Every call needs a valid ID token whose account
// is named in "FirebaseUID"; a caller the service does not know gets "data": null from
// "/user/single" and 404 "User not found" elsewhere.
class GatewayApi {
public:
    using Clock = std::function<qint64()>; // ms since the epoch

    GatewayApi(StandinStore& store, const IdTokenVerifier& verifier, AccountLookup& accounts,
               ObjectChecker& objects, Clock clock);

    void addRoutes(Router& router);

private:
    // The caller's account, or the answer that refuses the call.
    Task<std::variant<AccountRecord, HttpResponse>> caller(const HttpRequest& request);
    std::optional<EventRecord> ownedEvent(const AccountRecord& account, const QString& eventId);

    Task<HttpResponse> userSingle(const HttpRequest& request);
    Task<HttpResponse> listEvents(const HttpRequest& request);
    Task<HttpResponse> searchEvents(const HttpRequest& request);
    Task<HttpResponse> createEvent(const HttpRequest& request);
    Task<HttpResponse> createSection(const HttpRequest& request, QString eventId);
    Task<HttpResponse> eventSettings(const HttpRequest& request, QString eventId);
    Task<HttpResponse> linkMedia(const HttpRequest& request);

    StandinStore& m_store;
    const IdTokenVerifier& m_verifier;
    AccountLookup& m_accounts;
    ObjectChecker& m_objects;
    Clock m_clock;
};

} // namespace zorvek::standin
