/*
 * Keeps a stored ledger of S3 multipart uploads so a later run can resume or abort them. While
 * uploading, the caller reports recordStart, then started or startFailed, partDone for each part,
 * and finished or abandoned; each report updates the in-memory counts and sets (m_starting,
 * m_active) and issues a store write whose failure is only logged. recoverTab, shared by
 * concurrent callers of one tab, keeps recorded uploads that still match a waiting, unchanged
 * photo for takeResumable and aborts the others in the bucket. Starts that never got an upload id
 * are matched against the bucket's listing of their key by start time and aborted.
 */
#include "features/uploader/data/multipart_ledger.h"

#include "core/async/timer_awaiter.h"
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
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// Joins tab id and path so the same file in two tabs gives two separate entries in m_resumable.
QString photoKey(const QString& tabId, const QString& path) {
    return tabId + u'\n' + path;
}

// Size and modification time of each file, or nothing for a file that is gone.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedAt = 0;
};

// Runs on the io pool from recoverUploads; a path that is no longer a regular file maps to
// nothing, which never matches a recorded size and time.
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
    // With no tab or no album target nothing counts as waiting, so recoverUploads aborts every
    // recorded upload of the tab.
    if (!tab || !tab->eventTarget || tab->eventTarget->isEmpty())
        co_return QSet<QString>();
    auto readingPhotos = database.uploadRecordDao().getRecordsByTab(tabId);
    const std::vector<UploadRecord> photos = co_await std::move(readingPhotos);
    auto readingOutcomes =
        database.albumUploadRecordDao().getRecordsByTabAndEvent(tabId, *tab->eventTarget);
    const std::vector<AlbumUploadRecord> outcomes = co_await std::move(readingOutcomes);
    QSet<QString> settled;
    // Only success and failed outcomes settle a photo; any other status still leaves it waiting.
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

// True only for an S3Error whose code is NoSuchUpload; any other failure counts as a real abort
// failure.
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
    // A second caller for the same tab waits on the first recovery's completer instead of starting
    // another one.
    const auto running = m_recoveries.constFind(tabId);
    if (running != m_recoveries.cend()) {
        const Completer<void> done = *running;
        co_await done.wait();
        co_return;
    }
    Completer<void> done;
    // Registered before the first suspension, so a call for the same tab that arrives while this
    // one waits finds the entry.
    m_recoveries.insert(tabId, done);
    Task<void> recovering = recover(tabId, done);
    co_await std::move(recovering);
}

Task<void> MultipartLedger::recover(QString tabId, Completer<void> done) {
    // Records of closed tabs are swept only by the first recovery this ledger runs; the flag is
    // set before any await, so a concurrent recovery of another tab does not sweep them again.
    const bool withClosedTabs = !m_closedTabsSwept;
    m_closedTabsSwept = true;
    try {
        Task<void> uploads = recoverUploads(tabId, withClosedTabs);
        co_await std::move(uploads);
        Task<void> starts = recoverStarts(tabId, withClosedTabs);
        co_await std::move(starts);
    } catch (...) {
        m_log.warning(u"tab=%1 recorded multipart uploads could not be recovered \u2014 %2"_s.arg(
            tabId, errorTextForm(std::current_exception())));
    }
    done.complete();
}

Task<void> MultipartLedger::recoverUploads(QString tabId, bool withClosedTabs) {
    auto readingTab = m_database.multipartUploadDao().getUploadsByTab(tabId);
    std::vector<MultipartUpload> recorded = co_await std::move(readingTab);
    if (withClosedTabs) {
        auto readingClosed = m_database.multipartUploadDao().getUploadsWithoutTab();
        std::vector<MultipartUpload> closed = co_await std::move(readingClosed);
        for (MultipartUpload& upload : closed)
            recorded.push_back(std::move(upload));
    }
    // Uploads this run is using right now are never touched by recovery.
    std::erase_if(recorded,
                  [this](const MultipartUpload& each) { return m_active.contains(each.uploadId); });
    if (recorded.empty())
        co_return;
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
        // Kept only when the record belongs to this tab (records of closed tabs never are), the
        // photo still waits, the file still has the recorded size and time, and no earlier record
        // already holds the photo: of two records for one photo the first is kept and the second
        // aborted.
        const bool keep = upload.tabId == tabId && waiting.contains(upload.filePath) && stamp &&
                          stamp->size == upload.sourceSize &&
                          stamp->modifiedAt == upload.sourceModifiedAt &&
                          !m_resumable.contains(photo);
        if (keep) {
            m_log.info(u"multipart upload kept to continue: key=%1 uploadId=%2 (%3 parts "
                       u"recorded)"_s.arg(upload.objectKey, upload.uploadId,
                                          QString::number(upload.parts.size())));
            m_resumable.insert(photo, upload);
            continue;
        }
        // A client is made only once something actually needs aborting, and then reused for the
        // rest of the loop.
        if (!client)
            client = m_makeClient();
        m_log.info(u"multipart upload left by an earlier run is aborted: key=%1 "
                   u"uploadId=%2"_s.arg(upload.objectKey, upload.uploadId));
        auto aborting = abort(*client, upload.objectKey, upload.uploadId);
        // A failed abort does not stop the loop; abort keeps that record for the next run.
        co_await std::move(aborting);
    }
}

Task<void> MultipartLedger::recoverStarts(QString tabId, bool withClosedTabs) {
    auto readingTab = m_database.multipartUploadDao().getStartsByTab(tabId);
    std::vector<MultipartUploadStart> starts = co_await std::move(readingTab);
    if (withClosedTabs) {
        auto readingClosed = m_database.multipartUploadDao().getStartsWithoutTab();
        std::vector<MultipartUploadStart> closed = co_await std::move(readingClosed);
        for (MultipartUploadStart& start : closed)
            starts.push_back(std::move(start));
    }
    if (starts.empty())
        co_return;
    auto readingRecorded = m_database.multipartUploadDao().getUploadIds();
    const QSet<QString> recorded = co_await std::move(readingRecorded);
    const std::unique_ptr<S3Client> client = m_makeClient();
    for (const MultipartUploadStart& start : starts) {
        // An upload of this run may be in the bucket under that key without its id yet; the
        // start waits for the next run.
        if (m_starting.value(start.objectKey) > 0)
            continue;
        // Time left until the start settles; for example, a start made 2 s ago waits startSettleMs
        // minus 2 s. The min caps the wait when startedAt lies in the future.
        const qint64 unsettled =
            start.startedAt + startSettleMs - QDateTime::currentMSecsSinceEpoch();
        if (unsettled > 0)
            co_await delay(std::chrono::milliseconds(std::min(unsettled, startSettleMs)));
        Task<bool> aborting = abortUnrecorded(*client, start, recorded);
        // The start record is deleted only when every matching bucket upload is gone; otherwise it
        // stays for a later run.
        if (co_await std::move(aborting))
            write(m_database.multipartUploadDao().deleteStart(start.startId),
                  u"the end of multipart upload start "_s + start.startId);
    }
}

Task<bool> MultipartLedger::abortUnrecorded(S3Client& client, const MultipartUploadStart& start,
                                            const QSet<QString>& recorded) {
    QList<S3ListedUpload> listed;
    try {
        Task<QList<S3ListedUpload>> listing = client.listMultipartUploads(start.objectKey);
        listed = co_await std::move(listing);
    } catch (...) {
        // Without a listing nothing can be matched, so the start is kept and false returned.
        m_log.warning(u"multipart uploads of key=%1 could not be listed; the start is kept for "
                      u"the next run \u2014 %2"_s.arg(start.objectKey,
                                                      errorTextForm(std::current_exception())));
        co_return false;
    }
    bool allGone = true;
    for (const S3ListedUpload& upload : listed) {
        const qint64 initiated = upload.initiated.toMSecsSinceEpoch();
        // Aborted only when the upload has exactly this key, no recorded or active id, and began
        // within startWindowMs of the start's time in either direction.
        if (upload.key != start.objectKey || recorded.contains(upload.uploadId) ||
            m_active.contains(upload.uploadId) ||
            std::abs(initiated - start.startedAt) > startWindowMs)
            continue;
        m_log.info(u"multipart upload begun by an earlier run without a record is aborted: "
                   u"key=%1 uploadId=%2"_s.arg(upload.key, upload.uploadId));
        Task<bool> aborting = abort(client, upload.key, upload.uploadId);
        // The abort is awaited before allGone is read, so one failure neither skips later aborts
        // nor is forgotten.
        allGone = co_await std::move(aborting) && allGone;
    }
    co_return allGone;
}

// Hands out each kept upload at most once: the entry is removed whether or not it still matches.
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
        // A sourceSize of -1 with no parts tells the caller this record no longer matches its
        // photo.
        upload.sourceSize = -1;
    }
    return upload;
}

Task<QString> MultipartLedger::recordStart(UploadSource source, QString key) {
    // Counted per key so that two starts of one key overlap safely; endStart lowers the count and
    // recoverStarts skips keys whose count is above zero.
    ++m_starting[key];
    MultipartUploadStart start{.startId = QUuid::createUuid().toString(QUuid::WithoutBraces),
                               .tabId = source.tabId,
                               .filePath = source.path,
                               .objectKey = key,
                               .startedAt = QDateTime::currentMSecsSinceEpoch()};
    const QString startId = start.startId;
    // The start is stored before the bucket upload exists, so a run that ends before started()
    // leaves a record recoverStarts can match; a failed write is only logged and the id is still
    // returned.
    Task<void> recording = logFailure(m_database.multipartUploadDao().addStart(std::move(start)),
                                      m_log, u"the start of a multipart upload of key="_s + key);
    co_await std::move(recording);
    co_return startId;
}

// Marks the upload active before its record is written, so a recovery running meanwhile does not
// abort it; parts are left out because partDone records each one.
void MultipartLedger::started(const MultipartUpload& upload, const QString& startId) {
    m_active.insert(upload.uploadId);
    endStart(upload.objectKey);
    MultipartUpload record = upload;
    record.parts.clear();
    write(m_database.multipartUploadDao().addUpload(std::move(record), startId),
          u"the start of multipart upload "_s + upload.uploadId);
}

void MultipartLedger::startFailed(const QString& startId, const QString& key, bool refused) {
    endStart(key);
    // Only a refused start has its record deleted; any other failure keeps it so recoverStarts can
    // look for an upload under the key.
    if (refused)
        write(m_database.multipartUploadDao().deleteStart(startId),
              u"the end of multipart upload start "_s + startId);
}

void MultipartLedger::endStart(const QString& key) {
    const auto found = m_starting.find(key);
    // The key is removed once its count reaches zero, so m_starting.value reads 0 for it.
    if (found != m_starting.end() && --*found <= 0)
        m_starting.erase(found);
}

// A resumed upload becomes active so recovery leaves it alone.
void MultipartLedger::resumed(const QString& uploadId) {
    m_active.insert(uploadId);
}

void MultipartLedger::partDone(const QString& uploadId, int partNumber, const QString& etag) {
    write(m_database.multipartUploadDao().addPart(uploadId, partNumber, etag),
          u"part %1 of multipart upload %2"_s.arg(QString::number(partNumber), uploadId));
}

void MultipartLedger::finished(const QString& uploadId) {
    m_active.remove(uploadId);
    // Finished uploads lose their record; abandoned ones below keep it so a later run can resume
    // or abort them.
    forget(uploadId);
}

void MultipartLedger::abandoned(const QString& uploadId) {
    m_active.remove(uploadId);
}

void MultipartLedger::forget(const QString& uploadId) {
    write(m_database.multipartUploadDao().deleteUpload(uploadId),
          u"the end of multipart upload "_s + uploadId);
}

// Removes the id from m_active whatever the outcome, but forgets the record only when the bucket
// no longer has the upload.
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

// Fire-and-forget: the write runs detached and its failure is only logged.
void MultipartLedger::write(Task<void> writing, const QString& what) {
    logFailure(std::move(writing), m_log, what).detach();
}

} // namespace zorvek
