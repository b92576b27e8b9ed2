#pragma once

#include "account_lookup.h"
#include "admin_api.h"
#include "fault_injector.h"
#include "gateway_api.h"
#include "http_service.h"
#include "id_token_verifier.h"
#include "installer_repository.h"
#include "oauth_pages.h"
#include "object_checker.h"
#include "router.h"
#include "site_pages.h"
#include "standin_options.h"
#include "standin_store.h"
#include "version_service.h"

#include <memory>
#include <optional>
#include <variant>

namespace zorvek::standin {

// The whole stand-in: its database, its routes and the HTTP front, built from the command line.
class StandinApp {
public:
    // Opens (and on a fresh data folder seeds) the database. Throws std::runtime_error with a
    // sentence when the data folder, the database or the seed cannot be used.
    explicit StandinApp(StandinOptions options);

    // The port it listens on, or why it cannot listen.
    std::variant<quint16, QString> listen();

private:
    static qint64 now();
    std::optional<QString> reseed(const std::optional<Json>& seed);

    StandinOptions m_options;
    std::unique_ptr<StandinStore> m_store;
    FaultInjector m_faults;
    IdTokenVerifier m_verifier;
    AccountLookup m_accounts;
    ObjectChecker m_objects;
    InstallerRepository m_installer;
    GatewayApi m_gateway;
    OAuthPages m_oauth;
    VersionService m_versions;
    SitePages m_site;
    AdminApi m_admin;
    Router m_router;
    HttpService m_http;
};

} // namespace zorvek::standin
