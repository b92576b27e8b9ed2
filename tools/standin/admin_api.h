#pragma once

#include "fault_injector.h"
#include "installer_repository.h"
#include "oauth_pages.h"
#include "router.h"
#include "standin_store.h"
#include "version_service.h"

#include <functional>
#include <optional>

namespace zorvek::standin {

// The interface tests and scripts drive the stand-in with, under /admin on the same port. Every
// call but GET /admin/health needs "X-Admin-Token: <token>"; README.md lists the calls.
class AdminApi {
public:
    struct Parts {
        StandinStore& store;
        FaultInjector& faults;
        OAuthPages& oauth;
        VersionService& versions;
        InstallerRepository& installer;
    };
    // Replaces the service's data with a seed: the --seed file when none is given. An error
    // sentence when the seed cannot be read.
    using Reseed = std::function<std::optional<QString>(const std::optional<Json>& seed)>;
    using Clock = std::function<qint64()>;

    AdminApi(Parts parts, QByteArray adminToken, QString firebaseProject, Reseed reseed,
             Clock clock);

    void addRoutes(Router& router);

private:
    using Handler = std::function<HttpResponse(const HttpRequest&, const RouteParams&)>;
    void addGuarded(Router& router, QByteArray method, const QString& pattern, Handler handler);

    HttpResponse state();
    HttpResponse reseed(const HttpRequest& request, bool fromBody);
    HttpResponse setConfig(const HttpRequest& request);
    HttpResponse setQuota(const HttpRequest& request, const QString& uid);
    HttpResponse setProfile(const HttpRequest& request, const QString& uid);
    HttpResponse setEventSettings(const HttpRequest& request, const QString& eventId);
    HttpResponse media(const HttpRequest& request);
    HttpResponse setRelease(const HttpRequest& request);
    HttpResponse putInstaller(const HttpRequest& request);
    HttpResponse setInstallerOptions(const HttpRequest& request);
    HttpResponse setAutoAnswer(const HttpRequest& request, const QString& provider);
    HttpResponse addFault(const HttpRequest& request);
    HttpResponse mintToken(const HttpRequest& request);

    Parts m_parts;
    QByteArray m_adminToken;
    QString m_firebaseProject;
    Reseed m_reseed;
    Clock m_clock;
};

} // namespace zorvek::standin
