#pragma once

#include "core/async/task.h"
#include "core/local/upload_record.h"
#include "core/local/upload_records_companion.h"

#include <QString>

#include <vector>

namespace zorvek {

class AppDatabase;

// Every statement on "upload_records". An upsert inserts the present columns, or, when the photo
// is already known to the tab, sets those columns of the stored row and keeps the others.
class UploadRecordDao {
public:
    explicit UploadRecordDao(AppDatabase& database)
        : m_database(database) {}

    // One transaction of one upsert per record, in list order: all are written or none. An empty
    // list runs nothing.
    Task<void> upsertRecords(std::vector<UploadRecordsCompanion> records);
    Task<void> upsertRecord(UploadRecordsCompanion record);
    // Newest detection first; rows without a detection time last.
    Task<std::vector<UploadRecord>> getRecordsByTab(QString tabId);
    Task<void> deleteRecordsByTab(QString tabId);
    Task<void> deleteRecord(QString filePath, QString tabId);

private:
    AppDatabase& m_database;
};

} // namespace zorvek
