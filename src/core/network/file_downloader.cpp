/*
 * Downloads one URL into a file. download() checks the address, opens the target for writing, and
 * starts a GET whose redirects each need approval. A DownloadSink attached to the reply writes
 * data to the file as it arrives, restarts an idle timer on every sign of life, and aborts on a
 * refused redirect, a write failure or a silence. Once the reply finishes, download() picks one
 * failure reason in a fixed order. On any failure it deletes the partial file and throws a
 * DownloadError carrying that reason.
 */
#include "core/network/file_downloader.h"

#include "core/async/reply_awaiter.h"
#include "core/network/download_address.h"
#include "core/network/download_error.h"
#include "core/utils/delete_later.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

namespace zorvek {

namespace {

// Moves one reply's body into its file as it arrives and watches it for silence, refused
// redirects and write failures, aborting the reply at the first of them and remembering why.
// A child of the reply, so it goes with it.
class DownloadSink final : public QObject {
public:
    DownloadSink(QNetworkReply* reply, QFile& file, std::chrono::milliseconds idleTimeout,
                 FileDownloader::Progress onProgress)
        : QObject(reply)
        , m_reply(reply)
        , m_file(file)
        , m_onProgress(std::move(onProgress)) {
        m_idle.setSingleShot(true);
        m_idle.setInterval(idleTimeout);
        // The interval is shown in whole seconds, rounded down: 90000 ms gives "90 s" and 1500 ms
        // gives "1 s".
        connect(&m_idle, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("Nothing was received for %1 s")
                     .arg(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::milliseconds(m_idle.interval()))
                              .count()));
        });
        // The arrival of headers counts as activity, so a slow first byte of the body is not
        // charged against the wait for the headers.
        connect(reply, &QNetworkReply::metaDataChanged, this, &DownloadSink::alive);
        connect(reply, &QNetworkReply::readyRead, this, &DownloadSink::drain);
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64 total) {
                    alive();
                    if (m_onProgress && !m_failure)
                        m_onProgress(received, lengthAnnounced() ? total : -1);
                });
        // Under the user-verified redirect policy, Qt follows a redirect only after
        // redirectAllowed() is emitted. A refused target is never contacted; the reply is aborted
        // instead.
        connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& target) {
            if (isPermittedDownloadAddress(target)) {
                emit m_reply->redirectAllowed();
                return;
            }
            fail(QStringLiteral("The download was redirected to an address that is not "
                                "allowed (%1)")
                     .arg(target.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)));
        });
        // Stops the timer at completion so that a late timeout cannot record a failure for a
        // finished reply.
        connect(reply, &QNetworkReply::finished, &m_idle, &QTimer::stop);
        m_idle.start();
    }

    const std::optional<QString>& failure() const { return m_failure; }

    // Whatever is still buffered once the reply finished.
    void drain() {
        // The reply is held by QPointer and may already be gone. After a failure, incoming data is
        // dropped.
        if (m_failure || !m_reply)
            return;
        alive();
        const QByteArray chunk = m_reply->readAll();
        // A short write counts as a failure and aborts the reply, so the file is never left with a
        // gap in the middle.
        if (!chunk.isEmpty() && m_file.write(chunk) != chunk.size())
            fail(QStringLiteral("The download could not be written: %1").arg(m_file.errorString()));
    }

private:
    // Qt's last progress report of an answer without a length gives the received count as the
    // total; only a length the server announced is passed on as one.
    bool lengthAnnounced() const {
        return m_reply && m_reply->header(QNetworkRequest::ContentLengthHeader).isValid();
    }

    // Restarting the single-shot timer makes the time-out measure silence since the last activity,
    // not the length of the whole download.
    void alive() {
        if (!m_failure && m_reply && !m_reply->isFinished())
            m_idle.start();
    }

    // The first reason is kept. Aborting makes the reply finish with an error of its own, and
    // download() reads this reason before that error.
    void fail(const QString& reason) {
        if (m_failure)
            return;
        m_failure = reason;
        m_idle.stop();
        if (m_reply && !m_reply->isFinished())
            m_reply->abort();
    }

    QPointer<QNetworkReply> m_reply;
    QFile& m_file;
    FileDownloader::Progress m_onProgress;
    QTimer m_idle;
    std::optional<QString> m_failure;
};

// Drops the query and user info, so credentials in the address stay out of error texts.
QString shown(const QUrl& url) {
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

} // namespace

FileDownloader::FileDownloader(std::chrono::milliseconds idleTimeout)
    : m_idleTimeout(idleTimeout)
    , m_network(std::make_unique<QNetworkAccessManager>()) {}

FileDownloader::~FileDownloader() = default;

Task<void> FileDownloader::download(QUrl url, QString target, Progress onProgress) {
    if (!isPermittedDownloadAddress(url))
        throw DownloadError("The address " + shown(url).toStdString() +
                            " is neither https nor on this machine");
    auto file = std::make_unique<QFile>(target);
    // Truncate replaces any file already at the target.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DownloadError("Cannot write " + target.toStdString() + ": " +
                            file->errorString().toStdString());

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* started = m_network->get(request);
    const QPointer<DownloadSink> sink =
        new DownloadSink(started, *file, m_idleTimeout, std::move(onProgress));

    std::optional<QString> failure;
    try {
        const std::unique_ptr<QNetworkReply, DeleteLater> reply(co_await started);
        // Collects what is still buffered once the reply has finished. The sink is checked first
        // because it is deleted together with the reply.
        if (sink)
            sink->drain();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Failure reasons are checked in order. The sink's own reason comes first. Next is a
        // transport error with a status outside 200 to 299, reported as that status (for example
        // "The server answered with status 404") or, when there is no status, as Qt's error text
        // with the URL shortened. Then comes an error with a successful status, and last a bad
        // status with no error.
        if (sink && sink->failure())
            failure = *sink->failure();
        else if (reply->error() != QNetworkReply::NoError && (status < 200 || status >= 300))
            failure = status > 0 ? QStringLiteral("The server answered with status %1").arg(status)
                                 : reply->errorString().replace(url.toString(), shown(url));
        else if (reply->error() != QNetworkReply::NoError)
            failure = reply->errorString().replace(url.toString(), shown(url));
        else if (status != 0 && (status < 200 || status >= 300))
            failure = QStringLiteral("The server answered with status %1").arg(status);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The final flush can still fail, for example on a full disk, so a download counts as complete
    // only once its data is flushed.
    if (!failure && !file->flush())
        failure = QStringLiteral("The download could not be written: %1").arg(file->errorString());
    file->close();
    if (failure) {
        // The partial file is removed so that a failed download leaves nothing at the target.
        file->remove();
        throw DownloadError(failure->toStdString());
    }
}

} // namespace zorvek
