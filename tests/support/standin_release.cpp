#include "support/standin_release.h"

#include "core/async/sync_wait.h"
#include "core/network/http_client.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace zorvek::test {

namespace {

// This is a plain GET without the admin token. A failure throws out of the constructor, so no
// scope object exists and nothing is restored later.
QByteArray downloadBytes(const QString& url) {
    HttpClient client(
        HttpTimeouts{.connect = std::chrono::seconds(10), .receive = std::chrono::seconds(30)});
    const HttpResponse response =
        syncWait(client.send(HttpRequest{.url = QUrl(url)}), std::chrono::seconds(30));
    if (!response.isSuccess())
        throw std::runtime_error("cannot read the stand-in's installer: " +
                                 response.failureMessage.toStdString());
    return response.body;
}

} // namespace

// Members are initialised in declaration order, and m_installerBytes relies on m_installer already
// being filled. Reordering the fields in the header would break the download.
StandinReleaseScope::StandinReleaseScope(StandinAdmin& admin)
    : m_admin(admin)
    , m_release(admin.call("GET", QStringLiteral("/version")))
    , m_installer(admin.call("GET", QStringLiteral("/installer")))
    , m_installerBytes(downloadBytes(QString::fromStdString(m_installer.at("url")))) {}

// Errors become a non-fatal test failure, because throwing from a destructor would end the
// process.
StandinReleaseScope::~StandinReleaseScope() {
    try {
        // The file name is percent-encoded so that spaces or "&" survive the query. For example,
        // "a b.sh" is sent as "a%20b.sh".
        m_admin.callWithBytes("PUT",
                              QStringLiteral("/installer?fileName=%1")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(
                                      QString::fromStdString(m_installer.at("fileName"))))),
                              m_installerBytes);
        // Only "signature" and "omitLength" are put back, taken from the snapshot.
        m_admin.call("PUT", QStringLiteral("/installer/options"),
                     {{"signature", m_installer.at("signature")},
                      {"omitLength", m_installer.at("omitLength")}});
        // The whole saved version document is sent, undoing any partial setRelease() changes.
        m_admin.call("PUT", QStringLiteral("/version"), m_release);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "the stand-in's release could not be put back: " << error.what();
    }
}

void StandinReleaseScope::setRelease(const nlohmann::json& changes) {
    m_admin.call("PUT", QStringLiteral("/version"), changes);
}

void StandinReleaseScope::putInstaller(const QString& fileName, const QByteArray& bytes) {
    m_admin.callWithBytes("PUT",
                          QStringLiteral("/installer?fileName=%1")
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(fileName))),
                          bytes);
}

void StandinReleaseScope::setInstallerOptions(const nlohmann::json& options) {
    m_admin.call("PUT", QStringLiteral("/installer/options"), options);
}

QByteArray StandinReleaseScope::markerInstaller(const QString& markerPath) {
    QString quoted = markerPath;
    // Each single quote becomes '\'' (close the quote, escaped quote, reopen), so a path like
    // /tmp/it's is written as '/tmp/it'\''s' inside the script.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return "#!/bin/sh\nprintf 'installed\\n' > '" + quoted.toUtf8() + "'\nexit 0\n";
}

} // namespace zorvek::test
