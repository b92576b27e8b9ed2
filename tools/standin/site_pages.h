#pragma once

#include "router.h"
#include "standin_store.h"

namespace zorvek::standin {

// The service's web pages the client opens in the browser: the help site (/help) and the web
// dashboard (/dashboard), with its "/change-plan" page, album pages and profile photos. The
// change-plan form really changes an account's storage allowance, so a full account can be
// upgraded the way a user would.
class SitePages {
public:
    explicit SitePages(StandinStore& store);

    void addRoutes(Router& router);

private:
    HttpResponse help(const QString& article);
    HttpResponse dashboard();
    HttpResponse album(const QString& eventId);
    HttpResponse changePlanForm(const QString& notice);
    HttpResponse changePlan(const HttpRequest& request);
    HttpResponse avatar(const QString& fileName);

    StandinStore& m_store;
};

} // namespace zorvek::standin
