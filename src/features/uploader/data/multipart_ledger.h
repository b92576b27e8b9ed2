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
// Store writes are issued at once and never awaited by the upload: a failure to record costs
// only the chance to continue after a crash, and is logged. Application-wide; the database must
// outlive the uploads, as for every part of the upload pipeline. UI thread only.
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

    // A new upload as soon as S3 has given its id; `parts` are ignored.
    void started(const MultipartUpload& upload);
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

private:
    Task<void> recover(QString tabId, Completer<void> done);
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
};

} // namespace zorvek
