#pragma once

#include "core/async/task.h"
#include "core/local/album_upload_record.h"
#include "core/local/album_upload_records_companion.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <vector>

namespace zorvek {

class AppDatabase;

// Every statement on "album_upload_records": the outcome of each photo of a tab in each album.
class AlbumUploadRecordDao {
public:
    // The arguments passed by name, for example
    //     co_await dao.ensurePending({.filePath = path, .tabId = tabId, .eventTarget = album});
    // They are views, read before the operation first waits, so that both structs are trivially
    // destructible: g++ 12 destroys the members of a brace-initialised argument twice when the
    // call stands inside co_await, which is harmless only for members without a destructor.

    // One photo of one tab in one album.
    struct Key {
        QStringView filePath;
        QStringView tabId;
        QStringView eventTarget;
    };

    // An outcome to record. All three columns are written every time: a missing uploadedAt or
    // errorMessage is written as NULL.
    struct StatusUpdate {
        QStringView filePath;
        QStringView tabId;
        QStringView eventTarget;
        QStringView status;
        std::optional<qint64> uploadedAt;
        std::optional<QStringView> errorMessage;
    };

    static_assert(std::is_trivially_destructible_v<Key>);
    static_assert(std::is_trivially_destructible_v<StatusUpdate>);

    explicit AlbumUploadRecordDao(AppDatabase& database)
        : m_database(database) {}

    // In table order.
    Task<std::vector<AlbumUploadRecord>> getRecordsByTabAndEvent(QString tabId,
                                                                 QString eventTarget);
    // Creates the "pending" row unless the photo already has one for that album, whatever its
    // status. The select and the insert are two statements that run back to back on the worker.
    Task<void> ensurePending(Key key);
    // One transaction of INSERT OR IGNORE per record, in list order. An empty list runs nothing.
    Task<void> ensurePendingBatch(std::vector<AlbumUploadRecordsCompanion> records);
    // Updates an existing row only; never creates one.
    Task<void> updateStatus(StatusUpdate update);
    // Writes the outcome into the photo's row for the album, creating the row when it is missing
    // (an outcome is never lost for want of its "pending" row).
    Task<void> recordStatus(StatusUpdate update);
    Task<void> deleteRecordsByTab(QString tabId);
    Task<void> deleteRecord(QString filePath, QString tabId, QString eventTarget);

private:
    AppDatabase& m_database;
};

} // namespace zorvek
