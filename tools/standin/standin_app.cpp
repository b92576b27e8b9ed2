#include "standin_app.h"

#include "sign_in_relay.h"

#include <QDateTime>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>

#include <SQLiteCpp/Exception.h>

#include <stdexcept>

namespace zorvek::standin {

namespace {

// Creates the data folder if needed and turns a SQLite failure into a runtime_error naming the
// database path.
std::unique_ptr<StandinStore> openStore(const QString& dataDir) {
    if (!QDir().mkpath(dataDir))
        throw std::runtime_error("Cannot create the data folder " + dataDir.toStdString());
    const QString path = QDir(dataDir).filePath(QStringLiteral("standin.sqlite"));
    try {
        return std::make_unique<StandinStore>(path);
    } catch (const SQLite::Exception& error) {
        throw std::runtime_error("Cannot open the database " + path.toStdString() + ": " +
                                 error.what());
    }
}

} // namespace

// Milliseconds since the epoch; passed as a function pointer so the components read one shared
// clock.
qint64 StandinApp::now() {
    return QDateTime::currentMSecsSinceEpoch();
}

StandinApp::StandinApp(StandinOptions options)
    : m_options(std::move(options))
    , m_store(openStore(m_options.dataDir))
    , m_verifier(m_options.firebaseProject)
    , m_accounts(m_options.authEmulator, m_options.firebaseProject)
    , m_objects(m_options.s3Direct, m_options.bucket)
    , m_installer(m_options.dataDir, m_options.installerPublisher, *m_store)
    , m_gateway(*m_store, m_verifier, m_accounts, m_objects, &StandinApp::now)
    , m_oauth(*m_store,
              {.googleClientId = m_options.googleClientId,
               .googleClientSecret = m_options.googleClientSecret,
               .appleServicesId = m_options.appleServicesId},
              &StandinApp::now)
    , m_versions(*m_store, m_installer)
    , m_site(*m_store)
    , m_admin(
          {.store = *m_store,
           .faults = m_faults,
           .oauth = m_oauth,
           .versions = m_versions,
           .installer = m_installer},
          m_options.adminToken, m_options.firebaseProject,
          [this](const std::optional<Json>& seed) { return reseed(seed); }, &StandinApp::now)
    , m_http(m_router, m_faults) {
    // Only a store not seeded yet is seeded from the file; a bad seed throws, so the service does
    // not start.
    if (!m_store->isSeeded()) {
        if (const std::optional<QString> problem = reseed(std::nullopt))
            throw std::runtime_error(problem->toStdString());
    }
    m_gateway.addRoutes(m_router);
    addSignInRelayRoutes(m_router);
    m_oauth.addRoutes(m_router);
    m_versions.addRoutes(m_router);
    m_site.addRoutes(m_router);
    m_admin.addRoutes(m_router);
}

// Given JSON comes from the caller, otherwise the seed file is read. A bad seed returns its
// message and leaves the store untouched; success applies the seed and then resets the installer,
// the faults and the OAuth auto answers, returning nullopt.
std::optional<QString> StandinApp::reseed(const std::optional<Json>& seed) {
    auto document =
        seed ? SeedDocument::fromJson(*seed) : SeedDocument::fromFile(m_options.seedPath);
    if (const auto* problem = std::get_if<QString>(&document))
        return *problem;
    m_store->applySeed(std::get<SeedDocument>(document), now());
    m_installer.resetToDefault();
    m_faults.clear();
    m_oauth.clearAutoAnswers();
    return std::nullopt;
}

std::variant<quint16, QString> StandinApp::listen() {
    QHostAddress address;
    // "localhost" becomes the IPv4 loopback; any other host must be a literal IP address.
    if (m_options.host == u"localhost")
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(m_options.host))
        return QStringLiteral("--host must be an IP address or localhost, not \"%1\"")
            .arg(m_options.host);

    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(address, m_options.port))
        return QStringLiteral("Cannot listen on %1:%2: %3")
            .arg(m_options.host)
            .arg(m_options.port)
            .arg(server->errorString());
    // With port 0 the system picks a free port, and serverPort reports the one actually bound.
    const quint16 port = server->serverPort();
    // Ownership moves only after listen succeeds; on failure the unique_ptr deletes the server.
    m_http.bind(server.release()); // the HTTP service takes the server as its child
    return port;
}

} // namespace zorvek::standin
