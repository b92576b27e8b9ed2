#pragma once

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/local/multipart_upload.h"
#include "core/logging/log.h"
#include "features/uploader/data/temp_file_uploader.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zorvek {

class AppDatabase;
class S3Client;
class WorkerPool;

// The multipart uploads in flight, recorded in the store as they go (the upload id as soon as
// S3 gave it, each part as soon as S3 acknowledged it), and what a later run does with the ones
// a crash left behind.
//
// Once per tab and run, before the tab's first upload, recoverTab() reads the tab's records:
// an upload of a photo that is still waiting in the tab, from a file whose size and modification
// time are unchanged, is kept for that photo's next upload to continue (takeResumable); every
// other one is aborted in the bucket and forgotten, as are the uploads of closed tabs. An abort
// that fails for want of an answer keeps its record, so that the next run tries again.
//
// A start is recorded before CreateMultipartUpload goes out and replaced by the upload once S3 has
// given its id. A start still recorded at a later run was cut off in between: the bucket may hold
// an upload that no record names. recoverTab lists the bucket's uploads of that key and aborts
// the ones begun around the start that nothing recorded and this run has not made; keys are the
// photo's file name, shared with whoever else uploads a photo of that name, hence the window. A
// request sent just before the crash may reach the bucket after the next run has begun, so a
// young start is listed only once it has settled.
//
// Apart from the start, store writes are issued at once and never awaited by the upload: a
// failure to record costs only the chance to continue after a crash, and is logged.
// Application-wide; the database must outlive the uploads, as for every part of the upload
// pipeline. UI thread only.
class MultipartLedger {
public:
    using ClientFactory = std::function<std::unique_ptr<S3Client>()>;

    // `makeClient` makes the client that aborts the uploads found; `io` stats the source files.
    MultipartLedger(AppDatabase& database, ClientFactory makeClient, WorkerPool& io, Log log);

    // Runs once per tab; later calls (and calls while it runs) wait for that one. Never fails.
    Task<void> recoverTab(QString tabId);

    // The kept upload of this photo, when its source and object key still match; handed out
    // once. The caller continues it (or aborts it) and reports as for a new one.
    std::optional<MultipartUpload> takeResumable(const UploadSource& source, const QString& key);

    // Records that CreateMultipartUpload for `key` is about to go out; the upload waits for the
    // record. The start's id, for started() or startFailed().
    Task<QString> recordStart(UploadSource source, QString key);
    // A new upload as soon as S3 has given its id; `parts` are ignored. Replaces its start.
    void started(const MultipartUpload& upload, const QString& startId);
    // CreateMultipartUpload failed. Only when S3 answered with a refusal is it known that no
    // upload was made; otherwise the start stays recorded for the next run.
    void startFailed(const QString& startId, const QString& key, bool refused);
    // A resumed upload is in flight again.
    void resumed(const QString& uploadId);
    void partDone(const QString& uploadId, int partNumber, const QString& etag);
    // Completed, or aborted in the bucket: the record goes.
    void finished(const QString& uploadId);
    // Given up without an abort that S3 confirmed: the record stays for the next run.
    void abandoned(const QString& uploadId);

    // Aborts `upload` in the bucket (best effort) and forgets it unless the abort went unanswered.
    // True when the bucket no longer holds it.
    Task<bool> abort(S3Client& client, QString key, QString uploadId);

    // How far from a recorded start an unrecorded upload of its key may have begun to count as
    // the one it made: clocks differ, and a refused CreateMultipartUpload is sent again.
    static constexpr qint64 startWindowMs = 10 * 60 * 1000;
    // How long a CreateMultipartUpload sent just before a crash may still take to reach the
    // bucket: a start younger than this is listed only once it is this old.
    static constexpr qint64 startSettleMs = 5000;

private:
    Task<void> recover(QString tabId, Completer<void> done);
    Task<void> recoverUploads(QString tabId, bool withClosedTabs);
    Task<void> recoverStarts(QString tabId, bool withClosedTabs);
    Task<bool> abortUnrecorded(S3Client& client, const MultipartUploadStart& start,
                               const QSet<QString>& recorded);
    void endStart(const QString& key);
    void forget(const QString& uploadId);
    void write(Task<void> writing, const QString& what);

    AppDatabase& m_database;
    ClientFactory m_makeClient;
    WorkerPool& m_io;
    Log m_log;
    QHash<QString, Completer<void>> m_recoveries; // by tab id
    bool m_closedTabsSwept = false;
    QHash<QString, MultipartUpload> m_resumable; // by tab id + '\n' + path
    QSet<QString> m_active;                      // upload ids in flight in this run
    QHash<QString, int> m_starting;              // CreateMultipartUploads in flight, by key
};

} // namespace zorvek
