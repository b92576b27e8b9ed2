// The workspace store's two bulk paths, each as a ratio to a plain SQLite loop that runs the
// same statements on a file of its own in the same folder, in the same run:
//   - upsertRecords of 50,000 photo records in batches of 200 (one transaction per batch, each
//     awaited before the next, as the watcher persists a drop);
//   - getRecordsByTab of a tab with 50,000 rows, read into the same records.
// The store pays for the hop to its worker thread and back; the goal is a ratio under 1.5.
//
//   bench_local_store [--records N] [--batch N] [--rounds N] [--folder PATH]

#include "core/async/sync_wait.h"
#include "core/local/app_database.h"
#include "core/local/store_tables.h"
#include "core/local/upload_record.h"
#include "core/local/upload_record_dao.h"
#include "core/local/upload_records_companion.h"
#include "core/platform/app_paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvek {
namespace {

// The defaults match the command-line defaults, and main raises each count to at least 1.
struct Options {
    int records = 50'000;
    int batch = 200;
    int rounds = 3;
    QString folder;
};

// The index is zero-padded to six digits, so i = 42 gives IMG_000042.jpg. Distinct indexes give
// distinct paths, so each upsert inserts a new row.
QString photoPath(int i) {
    return QStringLiteral("C:\\Users\\photographer\\Pictures\\Shoot 2024\\IMG_%1.jpg")
        .arg(i, 6, 10, QLatin1Char('0'));
}

// Builds records from through from+count-1, all in one tab. fileName is the text after the last
// backslash. detectedAt grows with i, so a DESC read returns the highest index first.
std::vector<UploadRecordsCompanion> batchOf(const QString& tabId, int from, int count) {
    std::vector<UploadRecordsCompanion> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = from; i < from + count; ++i) {
        const QString path = photoPath(i);
        records.push_back({.filePath = path,
                           .tabId = tabId,
                           .fileName = path.section(QLatin1Char('\\'), -1),
                           .status = QStringLiteral("pending"),
                           .detectedAt = qint64{1'700'000'000'000} + i});
    }
    return records;
}

// --- the plain loop ------------------------------------------------------------------------------

void check(int result, sqlite3* db, const char* what) {
    // SQLITE_DONE and SQLITE_ROW count as success so step results can be passed through. Anything
    // else throws with the connection's message, which main catches.
    if (result != SQLITE_OK && result != SQLITE_DONE && result != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

class PlainStore {
public:
    explicit PlainStore(const QString& file) {
        // The plain file is created with the store's own table definition, so both sides write to
        // the same schema.
        check(sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              m_db, "open");
        check(sqlite3_exec(m_db, StoreTables::uploadRecords.createSql().c_str(), nullptr, nullptr,
                           nullptr),
              m_db, "create");
        // The statement the store issues for these write records.
        check(sqlite3_prepare_v2(m_db,
                                 "INSERT INTO upload_records (file_path, tab_id, file_name, "
                                 "status, detected_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT "
                                 "(file_path, tab_id) DO UPDATE SET file_path = "
                                 "excluded.file_path, tab_id = excluded.tab_id, file_name = "
                                 "excluded.file_name, status = excluded.status, detected_at = "
                                 "excluded.detected_at",
                                 -1, &m_upsert, nullptr),
              m_db, "prepare upsert");
        // Reads one tab newest first. text() and the optional readers take columns by position, so
        // they depend on the column order of the table's definition.
        check(sqlite3_prepare_v2(m_db,
                                 "SELECT * FROM upload_records WHERE tab_id = ? ORDER BY "
                                 "detected_at DESC",
                                 -1, &m_select, nullptr),
              m_db, "prepare select");
    }
    // Both statements are finalized before the connection is closed.
    ~PlainStore() {
        sqlite3_finalize(m_upsert);
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }
    // Copying is removed because two copies would finalize and close the same handles.
    PlainStore(const PlainStore&) = delete;
    PlainStore& operator=(const PlainStore&) = delete;

    // The whole batch runs in one transaction. Without BEGIN and COMMIT, each step would commit on
    // its own.
    void upsertRecords(const std::vector<UploadRecordsCompanion>& records) {
        check(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr), m_db, "begin");
        for (const UploadRecordsCompanion& record : records) {
            // Each field is dereferenced unchecked; batchOf sets all five.
            bindText(1, *record.filePath.value());
            bindText(2, *record.tabId.value());
            bindText(3, *record.fileName.value());
            bindText(4, *record.status.value());
            sqlite3_bind_int64(m_upsert, 5, *record.detectedAt.value());
            check(sqlite3_step(m_upsert), m_db, "upsert");
            // The reset lets the statement step again. The next record's binds replace this one's.
            sqlite3_reset(m_upsert);
        }
        check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db, "commit");
    }

    std::vector<UploadRecord> getRecordsByTab(const QString& tabId) {
        const QByteArray tab = tabId.toUtf8();
        // SQLITE_TRANSIENT has SQLite copy the bytes of tab, which is freed when the method
        // returns.
        sqlite3_bind_text(m_select, 1, tab.constData(), static_cast<int>(tab.size()),
                          SQLITE_TRANSIENT);
        std::vector<UploadRecord> records;
        int step = 0;
        while ((step = sqlite3_step(m_select)) == SQLITE_ROW) {
            // Columns 0 to 6 in table order. The last three may be NULL and are read as optionals.
            records.push_back({.filePath = text(0),
                               .tabId = text(1),
                               .fileName = text(2),
                               .status = text(3),
                               .detectedAt = optionalInteger(4),
                               .uploadedAt = optionalInteger(5),
                               .errorMessage = optionalText(6)});
        }
        // The loop ends on SQLITE_DONE or on an error, and check throws on the error.
        check(step, m_db, "select");
        // The reset lets the next call bind a tab and step from the first row again.
        sqlite3_reset(m_select);
        return records;
    }

private:
    void bindText(int index, const QString& value) {
        const QByteArray bytes = value.toUtf8();
        // bytes is a local freed at return, so SQLite is told to copy it.
        sqlite3_bind_text(m_upsert, index, bytes.constData(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    QString text(int column) const {
        // The length comes from sqlite3_column_bytes, so the text does not depend on a terminator.
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(m_select, column)),
            sqlite3_column_bytes(m_select, column));
    }
    std::optional<QString> optionalText(int column) const {
        // A NULL column becomes nullopt rather than an empty string.
        if (sqlite3_column_type(m_select, column) == SQLITE_NULL)
            return std::nullopt;
        return text(column);
    }
    std::optional<qint64> optionalInteger(int column) const {
        // A NULL column becomes nullopt rather than 0.
        if (sqlite3_column_type(m_select, column) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_int64(m_select, column);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_select = nullptr;
};

// --- measuring -----------------------------------------------------------------------------------

double millisecondsOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    // Nanoseconds converted to milliseconds.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // The vector is a sorted copy. For an even count this takes the upper of the two middle
    // values; with 5 values it takes index 2.
    return values[values.size() / 2];
}

void report(const char* what, const std::vector<double>& store, const std::vector<double>& plain) {
    const double s = median(store);
    const double p = median(plain);
    // A ratio above 1 means the store was slower than the plain loop.
    std::printf("%-46s store %9.1f ms   plain %9.1f ms   ratio %.2f\n", what, s, p, s / p);
}

int run(const Options& options) {
    const QDir folder(options.folder);
    // The same fixed tab id is used for every record and read.
    const QString tab = QStringLiteral("0b7c8a52-0f4e-4c4e-9d59-3f1e2a6c9b10");
    std::vector<double> storeUpsert, plainUpsert, storeRead, plainRead;
    for (int round = 0; round < options.rounds; ++round) {
        // Each round works in its own subfolder, with a fresh store and plain file.
        const QString roundFolder = folder.filePath(QStringLiteral("round-%1").arg(round));
        QDir().mkpath(roundFolder + QStringLiteral("/store"));
        AppDatabase database(
            AppPaths{.documents = roundFolder + QStringLiteral("/store"), .temp = roundFolder});
        PlainStore plain(roundFolder + QStringLiteral("/plain.sqlite"));
        // Open and create the store's file outside the measurement, as the plain one is.
        syncWait(database.uploadRecordDao().getRecordsByTab(QStringLiteral("none")));

        // The batches are built outside the measurement for both.
        std::vector<std::vector<UploadRecordsCompanion>> batches;
        // With 50,000 records in batches of 200 this gives 250 batches. With 450 records it gives
        // batches of 200, 200 and 50.
        for (int from = 0; from < options.records; from += options.batch)
            batches.push_back(batchOf(tab, from, std::min(options.batch, options.records - from)));

        // The plain loop runs first because the store's loop below moves each batch out, leaving
        // nothing for a later run.
        plainUpsert.push_back(millisecondsOf([&] {
            for (const auto& batch : batches)
                plain.upsertRecords(batch);
        }));
        storeUpsert.push_back(millisecondsOf([&] {
            // After this loop the batches are moved-from and must not be reused.
            for (auto& batch : batches)
                syncWait(database.uploadRecordDao().upsertRecords(std::move(batch)));
        }));

        // Reads are short: several of each, taking turns, so neither runs on a colder cache.
        std::size_t storeRows = 0;
        std::size_t plainRows = 0;
        // Five timed reads of each side per round are recorded, so the median is taken over 5 x
        // rounds values.
        for (int read = 0; read < 5; ++read) {
            plainRead.push_back(
                millisecondsOf([&] { plainRows = plain.getRecordsByTab(tab).size(); }));
            storeRead.push_back(millisecondsOf([&] {
                storeRows = syncWait(database.uploadRecordDao().getRecordsByTab(tab)).size();
            }));
        }
        // Both sides must have read every record of the last read. Otherwise the timings compare
        // different work, and the run exits with status 1.
        if (storeRows != static_cast<std::size_t>(options.records) || plainRows != storeRows) {
            std::fprintf(stderr,
                         "read %zu rows from the store and %zu from the plain file, not %d\n",
                         storeRows, plainRows, options.records);
            return 1;
        }
        // The round's database is closed before the loop builds the next one.
        syncWait(database.close());
    }
    std::printf("%d records, batches of %d, median of %d rounds\n", options.records, options.batch,
                options.rounds);
    report("upsertRecords (one transaction per batch)", storeUpsert, plainUpsert);
    report("getRecordsByTab (one tab, all rows)", storeRead, plainRead);
    return 0;
}

} // namespace
} // namespace zorvek

int main(int argc, char** argv) {
    // parser.process needs the application object.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("records"), QStringLiteral("Records to write."),
                      QStringLiteral("n"), QStringLiteral("50000")});
    parser.addOption({QStringLiteral("batch"), QStringLiteral("Records per batch."),
                      QStringLiteral("n"), QStringLiteral("200")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds; the median is shown."),
                      QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("folder"),
                      QStringLiteral("Where the files go (default: a temporary folder)."),
                      QStringLiteral("path")});
    parser.process(app);

    // Created even when --folder is given. It is removed when main returns.
    QTemporaryDir temporary;
    zorvek::Options options;
    // toInt gives 0 for a missing or unreadable number, which becomes 1.
    options.records = std::max(1, parser.value(QStringLiteral("records")).toInt());
    options.batch = std::max(1, parser.value(QStringLiteral("batch")).toInt());
    options.rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());
    options.folder = parser.isSet(QStringLiteral("folder")) ? parser.value(QStringLiteral("folder"))
                                                            : temporary.path();
    // An SQLite failure in PlainStore arrives here as a runtime_error and ends the run with status
    // 1.
    try {
        return zorvek::run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_local_store: %s\n", error.what());
        return 1;
    }
}
