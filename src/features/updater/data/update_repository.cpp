#include "features/updater/data/update_repository.h"

#include "core/network/download_error.h"
#include "core/network/http_request.h"
#include "core/platform/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include <utility>

namespace zorvek {

namespace {

HttpTimeouts checkTimeouts(std::chrono::milliseconds timeout) {
    return HttpTimeouts{.connect = timeout, .receive = timeout};
}

QUrl besideAddress(const QUrl& url, const QString& suffix) {
    QUrl beside = url;
    beside.setPath(url.path(QUrl::FullyEncoded) + suffix, QUrl::TolerantMode);
    return beside;
}

} // namespace

QString installerFileName(const QUrl& downloadUrl) {
    const QString encoded = downloadUrl.path(QUrl::FullyEncoded).section(u'/', -1);
    const QString name = QUrl::fromPercentEncoding(encoded.toUtf8());
    bool plain = !name.isEmpty() && name != u"." && name != u"..";
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            plain = false;
    }
    if (!plain)
        throw DownloadError("The installer address does not end in a plain file name (\"" +
                            name.toStdString() + "\")");
    return name;
}

UpdateRepository::UpdateRepository(Options options, std::shared_ptr<InstallerLauncher> launcher)
    : m_options(std::move(options))
    , m_launcher(std::move(launcher))
    , m_client(checkTimeouts(m_options.checkTimeout))
    , m_downloader(m_options.downloadIdleTimeout)
    , m_launchWorker(QStringLiteral("installer"), 1) {}

UpdateRepository::~UpdateRepository() = default;

Task<std::optional<UpdateInfoModel>> UpdateRepository::fetchLatest() {
    QUrl url = m_options.versionCheckEndpoint;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("windows"));
    url.setQuery(query);
    // Whatever goes wrong, the answer is "nothing": the offer is a courtesy, never an error. The
    // log says why, since nothing on screen does.
    std::optional<UpdateInfoModel> latest;
    QString failure;
    try {
        // The call is made into a local first: g++ 12 destroys temporaries of a co_await
        // expression twice.
        Task<HttpResponse> asking = m_client.send(HttpRequest{.url = url});
        const HttpResponse response = co_await std::move(asking);
        if (!response.isSuccess())
            failure =
                response.hasAnswer()
                    ? QStringLiteral("the service answered with status %1").arg(*response.status)
                    : response.failureMessage;
        else if (response.body.isEmpty())
            failure = QStringLiteral("the answer is empty");
        else
            latest = decodeUpdateInfo(response.body);
    } catch (const std::exception& error) {
        latest.reset();
        failure =
            QStringLiteral("the answer is not usable: %1").arg(QString::fromUtf8(error.what()));
    }
    if (!failure.isEmpty())
        m_log.warning(QStringLiteral("Update check gave no answer: %1").arg(failure));
    co_return latest;
}

Task<QString> UpdateRepository::download(UpdateInfoModel info,
                                         std::function<void(double)> onProgress) {
    const QUrl url(info.downloadUrl, QUrl::StrictMode);
    if (!url.isValid())
        throw DownloadError("The installer address is not a valid address");
    const QString name = installerFileName(url);
    QString folder;
    try {
        folder = makePrivateFolder(m_options.tempFolder, QStringLiteral("zorvek-update"));
    } catch (const std::runtime_error& error) {
        throw DownloadError(error.what());
    }
    const QString file = QDir(folder).filePath(name);
    const auto life = m_lifetime.flag();
    try {
        Task<void> installer =
            m_downloader.download(url, file, [onProgress](qint64 received, qint64 total) {
                if (total > 0 && onProgress)
                    onProgress(static_cast<double>(received) / static_cast<double>(total));
            });
        co_await std::move(installer);
        const QString suffix = m_launcher->detachedSignatureSuffix();
        if (!suffix.isEmpty()) {
            try {
                Task<void> signature =
                    m_downloader.download(besideAddress(url, suffix), file + suffix);
                co_await std::move(signature);
            } catch (const DownloadError&) {
                // Not a download failure: without its signature the installer is refused when it
                // is to be started, which says so.
            }
        }
        if (life->disposed())
            throw DownloadError("The download was cancelled");
    } catch (...) {
        QDir(folder).removeRecursively();
        throw;
    }
    m_folders.insert(file, folder);
    // Only its owner may change it, whatever the umask said.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    co_return file;
}

Task<void> UpdateRepository::openInstaller(QString file) {
    std::shared_ptr<InstallerLauncher> launcher = m_launcher;
    // The folder goes with a file that fails, so an unverified installer does not linger; one
    // that runs keeps it, since the installer may still be reading from it.
    const QString folder = m_folders.take(file);
    try {
        Task<void> started =
            m_launchWorker.run([launcher, file] { launcher->verifyAndStart(file); });
        co_await std::move(started);
    } catch (...) {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
        throw;
    }
}

} // namespace zorvek
