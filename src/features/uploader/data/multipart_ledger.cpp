#include "features/uploader/data/multipart_ledger.h"

#include "core/async/worker_pool.h"
#include "core/local/album_upload_record.h"
#include "core/local/album_upload_record_dao.h"
#include "core/local/app_database.h"
#include "core/local/multipart_upload_dao.h"
#include "core/local/record_status.h"
#include "core/local/tab.h"
#include "core/local/tab_dao.h"
#include "core/local/upload_record.h"
#include "core/local/upload_record_dao.h"
#include "core/s3/s3_client.h"
#include "core/utils/general_error.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

QString photoKey(const QString& tabId, const QString& path) {
    return tabId + u'\n' + path;
}

// Size and modification time of each file, or nothing for a file that is gone.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedAt = 0;
};

QHash<QString, std::optional<FileStamp>> stampFiles(const QStringList& paths) {
    QHash<QString, std::optional<FileStamp>> stamps;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.isFile())
            stamps.insert(path, FileStamp{.size = info.size(),
                                          .modifiedAt = info.lastModified().toMSecsSinceEpoch()});
        else
            stamps.insert(path, std::nullopt);
    }
    return stamps;
}

// The paths of the tab's photos that its album has neither uploaded nor failed: the ones its
// next start sends.
Task<QSet<QString>> waitingPhotos(AppDatabase& database, QString tabId) {
    auto readingTab = database.tabDao().getTabById(tabId);
    const std::optional<Tab> tab = co_await std::move(readingTab);
    if (!tab || !tab->eventTarget || tab->eventTarget->isEmpty())
        co_return QSet<QString>();
    auto readingPhotos = database.uploadRecordDao().getRecordsByTab(tabId);
    const std::vector<UploadRecord> photos = co_await std::move(readingPhotos);
    auto readingOutcomes =
        database.albumUploadRecordDao().getRecordsByTabAndEvent(tabId, *tab->eventTarget);
    const std::vector<AlbumUploadRecord> outcomes = co_await std::move(readingOutcomes);
    QSet<QString> settled;
    for (const AlbumUploadRecord& outcome : outcomes)
        if (outcome.status == RecordStatus::success || outcome.status == RecordStatus::failed)
            settled.insert(outcome.filePath);
    QSet<QString> waiting;
    for (const UploadRecord& photo : photos)
        if (!settled.contains(photo.filePath))
            waiting.insert(photo.filePath);
    co_return waiting;
}

// Waits for a store write nobody else awaits and logs its failure.
Task<void> logFailure(Task<void> writing, Log log, QString what) {
    try {
        co_await std::move(writing);
    } catch (...) {
        log.warning(u"the store did not record %1 \u2014 %2"_s.arg(
            what, errorTextForm(std::current_exception())));
    }
}

bool isNoSuchUpload(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const S3Error& s3) {
        return s3.code() == u"NoSuchUpload";
    } catch (...) {
        return false;
    }
}

} // namespace

MultipartLedger::MultipartLedger(AppDatabase& database, ClientFactory makeClient, WorkerPool& io,
                                 Log log)
    : m_database(database)
    , m_makeClient(std::move(makeClient))
    , m_io(io)
    , m_log(std::move(log)) {}

Task<void> MultipartLedger::recoverTab(QString tabId) {
    const auto running = m_recoveries.constFind(tabId);
    if (running != m_recoveries.cend()) {
        const Completer<void> done = *running;
        co_await done.wait();
        co_return;
    }
    Completer<void> done;
    m_recoveries.insert(tabId, done);
    Task<void> recovering = recover(tabId, done);
    co_await std::move(recovering);
}

Task<void> MultipartLedger::recover(QString tabId, Completer<void> done) {
    try {
        auto readingTab = m_database.multipartUploadDao().getUploadsByTab(tabId);
        std::vector<MultipartUpload> recorded = co_await std::move(readingTab);
        if (!m_closedTabsSwept) {
            m_closedTabsSwept = true;
            auto readingClosed = m_database.multipartUploadDao().getUploadsWithoutTab();
            std::vector<MultipartUpload> closed = co_await std::move(readingClosed);
            for (MultipartUpload& upload : closed)
                recorded.push_back(std::move(upload));
        }
        std::erase_if(recorded, [this](const MultipartUpload& each) {
            return m_active.contains(each.uploadId);
        });
        if (!recorded.empty()) {
            Task<QSet<QString>> readingWaiting = waitingPhotos(m_database, tabId);
            const QSet<QString> waiting = co_await std::move(readingWaiting);
            QStringList paths;
            for (const MultipartUpload& upload : recorded)
                paths << upload.filePath;
            auto stamping = m_io.run([paths] { return stampFiles(paths); });
            const QHash<QString, std::optional<FileStamp>> stamps = co_await std::move(stamping);

            std::unique_ptr<S3Client> client;
            for (const MultipartUpload& upload : recorded) {
                const std::optional<FileStamp> stamp = stamps.value(upload.filePath);
                const QString photo = photoKey(upload.tabId, upload.filePath);
                const bool keep = upload.tabId == tabId && waiting.contains(upload.filePath) &&
                                  stamp && stamp->size == upload.sourceSize &&
                                  stamp->modifiedAt == upload.sourceModifiedAt &&
                                  !m_resumable.contains(photo);
                if (keep) {
                    m_log.info(u"multipart upload kept to continue: key=%1 uploadId=%2 (%3 parts "
                               u"recorded)"_s.arg(upload.objectKey, upload.uploadId,
                                                  QString::number(upload.parts.size())));
                    m_resumable.insert(photo, upload);
                    continue;
                }
                if (!client)
                    client = m_makeClient();
                m_log.info(u"multipart upload left by an earlier run is aborted: key=%1 "
                           u"uploadId=%2"_s.arg(upload.objectKey, upload.uploadId));
                auto aborting = abort(*client, upload.objectKey, upload.uploadId);
                co_await std::move(aborting);
            }
        }
    } catch (...) {
        m_log.warning(u"tab=%1 recorded multipart uploads could not be recovered \u2014 %2"_s.arg(
            tabId, errorTextForm(std::current_exception())));
    }
    done.complete();
}

std::optional<MultipartUpload> MultipartLedger::takeResumable(const UploadSource& source,
                                                              const QString& key) {
    const auto found = m_resumable.constFind(photoKey(source.tabId, source.path));
    if (found == m_resumable.cend())
        return std::nullopt;
    MultipartUpload upload = *found;
    m_resumable.erase(found);
    if (upload.objectKey != key || upload.sourceSize != source.size ||
        upload.sourceModifiedAt != source.modifiedAt) {
        // The photo changed since the recovery looked: the caller aborts it and starts afresh.
        upload.parts.clear();
        upload.sourceSize = -1;
    }
    return upload;
}

void MultipartLedger::started(const MultipartUpload& upload) {
    m_active.insert(upload.uploadId);
    MultipartUpload record = upload;
    record.parts.clear();
    write(m_database.multipartUploadDao().addUpload(std::move(record)),
          u"the start of multipart upload "_s + upload.uploadId);
}

void MultipartLedger::resumed(const QString& uploadId) {
    m_active.insert(uploadId);
}

void MultipartLedger::partDone(const QString& uploadId, int partNumber, const QString& etag) {
    write(m_database.multipartUploadDao().addPart(uploadId, partNumber, etag),
          u"part %1 of multipart upload %2"_s.arg(QString::number(partNumber), uploadId));
}

void MultipartLedger::finished(const QString& uploadId) {
    m_active.remove(uploadId);
    forget(uploadId);
}

void MultipartLedger::abandoned(const QString& uploadId) {
    m_active.remove(uploadId);
}

void MultipartLedger::forget(const QString& uploadId) {
    write(m_database.multipartUploadDao().deleteUpload(uploadId),
          u"the end of multipart upload "_s + uploadId);
}

Task<bool> MultipartLedger::abort(S3Client& client, QString key, QString uploadId) {
    std::exception_ptr failure;
    try {
        Task<void> aborting = client.abortMultipartUpload(key, uploadId);
        co_await std::move(aborting);
    } catch (...) {
        failure = std::current_exception();
    }
    // An upload the bucket no longer knows (completed, or aborted before) is as good as aborted.
    const bool gone = !failure || isNoSuchUpload(failure);
    m_active.remove(uploadId);
    if (gone)
        forget(uploadId);
    else
        m_log.warning(u"abort of multipart upload %1 (key=%2) failed; kept for the next run \u2014 "
                      u"%3"_s.arg(uploadId, key, errorTextForm(failure)));
    co_return gone;
}

void MultipartLedger::write(Task<void> writing, const QString& what) {
    logFailure(std::move(writing), m_log, what).detach();
}

} // namespace zorvek
