// Faults from outside the program: a process killed in the middle of a batch, a file locked by
// another process, a damaged file and a full disk. The other processes are this test binary
// started again in one of its child modes (DISABLED_StoreFaultChild below).

#include "core/local/database_error.h"
#include "core/local/tab_dao.h"
#include "core/local/upload_record_dao.h"
#include "features/workspace/controller/workspace_controller.h"
#include "features/workspace/workspace_fixture.h"
#include "store_fixture.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>

namespace zorvek::test {
namespace {

using namespace std::chrono_literals;

constexpr int batchSize = 10'000;

std::vector<UploadRecordsCompanion> batchFor(const QString& tabId) {
    std::vector<UploadRecordsCompanion> records;
    records.reserve(batchSize);
    for (int i = 0; i < batchSize; ++i) {
        const QString path = QStringLiteral("C:\\Photos\\%1\\IMG_%2.jpg").arg(tabId).arg(i);
        records.push_back({.filePath = path,
                           .tabId = tabId,
                           .fileName = QStringLiteral("IMG_%1.jpg").arg(i),
                           .status = QStringLiteral("pending"),
                           .detectedAt = qint64{i}});
    }
    return records;
}

// --- the child modes ---------------------------------------------------------------------------

void childLine(const std::string& line) {
    std::fputs(("child: " + line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// "upsert": batch after batch of 10,000 photos, each for a tab of its own, until killed.
// "lock": holds an exclusive lock on the file until its standard input closes.
TEST(DISABLED_StoreFaultChild, Run) {
    const QString mode = qEnvironmentVariable("ZORVEK_STORE_FAULT_MODE");
    const QString documents = qEnvironmentVariable("ZORVEK_STORE_FAULT_DOCUMENTS");
    ASSERT_FALSE(documents.isEmpty());
    if (mode == QLatin1String("upsert")) {
        AppDatabase database(AppPaths{.documents = documents, .temp = QDir::tempPath()});
        for (int batch = 0; batch < 1000; ++batch) {
            auto records = batchFor(QStringLiteral("tab-%1").arg(batch));
            childLine("begin " + std::to_string(batch));
            syncWait(database.uploadRecordDao().upsertRecords(std::move(records)), 60s);
            childLine("done " + std::to_string(batch));
        }
    } else if (mode == QLatin1String("lock")) {
        const QString file = QDir(documents).filePath(QString::fromLatin1(AppDatabase::fileName));
        SQLite::Database raw(file.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("BEGIN EXCLUSIVE");
        childLine("locked");
        std::string line;
        std::getline(std::cin, line);
        raw.exec("ROLLBACK");
    } else {
        FAIL() << "unknown child mode " << mode.toStdString();
    }
}

class Child {
public:
    Child(const QString& mode, const QString& documents) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZORVEK_STORE_FAULT_MODE"), mode);
        environment.insert(QStringLiteral("ZORVEK_STORE_FAULT_DOCUMENTS"), documents);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=DISABLED_StoreFaultChild.Run"),
                         QStringLiteral("--gtest_also_run_disabled_tests")});
    }
    ~Child() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    // Waits until the child has written `line`.
    bool waitFor(const QString& line, int timeoutMs = 30'000) {
        return QTest::qWaitFor(
                   [&] {
                       m_output += QString::fromUtf8(m_process.readAllStandardOutput());
                       return lines().contains(line) || m_process.state() == QProcess::NotRunning;
                   },
                   timeoutMs) &&
               lines().contains(line);
    }
    QStringList lines() const {
        QStringList found;
        for (const QString& line : m_output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("child: ")))
                found.append(line.mid(7));
        return found;
    }
    void killHard() {
        m_process.kill(); // SIGKILL: no handler, no clean-up, no rollback of its own
        m_process.waitForFinished(10'000);
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    }
    void closeInput() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10'000);
    }

private:
    QProcess m_process;
    QString m_output;
};

// --- kill -9 in the middle of a batch ------------------------------------------------------------

class StoreFaultTest : public StoreTest {};

TEST_F(StoreFaultTest, AProcessKilledDuringABatchLeavesAllOrNoneOfIt) {
    await(db().tabDao().getTabsByAccount(QStringLiteral("create the file")));
    restart();
    for (int round = 0; round < 3; ++round) {
        Child child(QStringLiteral("upsert"), documents());
        // Two batches written whole, the third issued: the kill lands somewhere in it (or, on a
        // fast machine, in one of the next).
        ASSERT_TRUE(child.waitFor(QStringLiteral("begin 2")))
            << child.lines().join(u'\n').toStdString();
        QTest::qWait(static_cast<int>(QRandomGenerator::global()->bounded(1, 40)));
        child.killHard();

        const QStringList lines = child.lines();
        int begun = -1;
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("begin ")))
                begun = line.mid(6).toInt();
        ASSERT_GE(begun, 2);
        // The store opens the file again (rolling back what the killed process left) and finds
        // every batch whole or absent.
        for (int batch = 0; batch <= begun; ++batch) {
            const QString tab = QStringLiteral("tab-%1").arg(batch);
            const auto records = await(db().uploadRecordDao().getRecordsByTab(tab));
            const bool done = lines.contains(QStringLiteral("done %1").arg(batch));
            if (done)
                EXPECT_EQ(records.size(), std::size_t{batchSize})
                    << "round " << round << " " << tab.toStdString();
            else
                EXPECT_TRUE(records.empty() || records.size() == std::size_t{batchSize})
                    << "round " << round << ": " << records.size() << " rows of "
                    << tab.toStdString();
        }
        EXPECT_EQ(count("SELECT count(*) FROM upload_records") % batchSize, 0);
        EXPECT_EQ(raw().execAndGet("PRAGMA integrity_check").getString(), "ok");
        restart();
        raw().exec("DELETE FROM upload_records");
    }
}

// --- full disk --------------------------------------------------------------------------------

// The page limit every new connection gets while a test holds a FullDisk; SQLite reports going
// past it exactly as a full disk (SQLITE_FULL).
int maxPages = 0;

int limitPages(sqlite3* connection, const char**, const sqlite3_api_routines*) {
    const std::string pragma = "PRAGMA max_page_count = " + std::to_string(maxPages);
    return sqlite3_exec(connection, pragma.c_str(), nullptr, nullptr, nullptr);
}

struct FullDisk {
    explicit FullDisk(int pages) {
        maxPages = pages;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&limitPages));
    }
    ~FullDisk() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&limitPages)); }
};

TEST_F(StoreFaultTest, AFullDiskFailsTheBatchWithSqlitesErrorAndKeepsWhatWasStored) {
    await(db().uploadRecordDao().upsertRecords(batchFor(QStringLiteral("kept"))));
    restart();
    const int pages = raw().execAndGet("PRAGMA page_count").getInt();
    {
        FullDisk full(pages + 4);
        try {
            await(db().uploadRecordDao().upsertRecords(batchFor(QStringLiteral("too-many"))));
            ADD_FAILURE() << "the batch does not fit";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.code(), SQLITE_FULL);
            EXPECT_STREQ(error.what(), "database or disk is full");
        }
        // A small write that fits still goes through on the same connection.
        await(db().tabDao().insertTab(
            {.tabId = QStringLiteral("t"), .accountId = QStringLiteral("a"), .createdAt = 1}));
        restart();
    }
    EXPECT_EQ(count("SELECT count(*) FROM upload_records WHERE tab_id = 'too-many'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM upload_records WHERE tab_id = 'kept'"), batchSize);
    EXPECT_EQ(count("SELECT count(*) FROM tabs"), 1);
    EXPECT_EQ(raw().execAndGet("PRAGMA integrity_check").getString(), "ok");
    // With room again the same batch is written.
    await(db().uploadRecordDao().upsertRecords(batchFor(QStringLiteral("too-many"))));
    EXPECT_EQ(count("SELECT count(*) FROM upload_records"), 2 * batchSize);
}

// --- the workspace over a locked or damaged file
// ---------------------------------------------------

TEST_F(WorkspaceTest, AFileLockedByAnotherProcessIsTheWorkspacesErrorAndLosesNothing) {
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    start();
    await(workspace->addTab());
    const WorkspaceState before = *workspace->state().value();
    const QString id = before.tabs.front().tabId;
    addPhotos(id, 3);
    stop();

    Child locker(QStringLiteral("lock"), documents());
    ASSERT_TRUE(locker.waitFor(QStringLiteral("locked")));
    database = std::make_unique<AppDatabase>(paths());
    thumbnails = std::make_unique<ThumbnailService>(
        paths(), [] { return std::unique_ptr<ImageWork>(); }, 1);
    auth = std::make_unique<AuthController>(repository, offline.users, offline.profile);
    workspace = std::make_unique<WorkspaceController>(*auth, *database, *thumbnails, tabs);
    waitForAuth();
    await(workspace->whenBuilt());
    ASSERT_TRUE(workspace->state().hasError());
    EXPECT_EQ(workspace->state().error()->message, QStringLiteral("database is locked"));
    // Nothing reads a failed state: the operations wait for a build that works.
    await(workspace->addTab());
    EXPECT_TRUE(workspace->state().hasError());

    locker.closeInput();
    // The next replacement of the auth state builds again, from everything that was there.
    auth->updateUser(userOf(QStringLiteral("acct-a"), QStringLiteral("id-2")));
    EXPECT_EQ(built(), before.copyWith({.activeIndex = 0}));
    EXPECT_EQ(rows("upload_records", tabIs(id)), 3);
    EXPECT_EQ(rows("album_upload_records", tabIs(id)), 3);

    // A write refused by the lock reaches the caller and leaves the tab as it was.
    Child again(QStringLiteral("lock"), documents());
    ASSERT_TRUE(again.waitFor(QStringLiteral("locked")));
    try {
        await(workspace->updateTabViewMode(id, QStringLiteral("grid")));
        ADD_FAILURE() << "the file is locked";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_BUSY);
    }
    EXPECT_EQ(workspace->state().value()->tabs.front().viewMode, QStringLiteral("list"));
}

TEST_F(WorkspaceTest, ADamagedFileIsAClearErrorAndIsNotOverwritten) {
    QByteArray garbage(16 * 1024, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 131 + 7) % 251);
    writeFile(dbFile(), garbage);
    repository.persistSession(userOf(QStringLiteral("acct-a")));
    database = std::make_unique<AppDatabase>(paths());
    thumbnails = std::make_unique<ThumbnailService>(
        paths(), [] { return std::unique_ptr<ImageWork>(); }, 1);
    auth = std::make_unique<AuthController>(repository, offline.users, offline.profile);
    workspace = std::make_unique<WorkspaceController>(*auth, *database, *thumbnails, tabs);
    waitForAuth();
    await(workspace->whenBuilt());
    ASSERT_TRUE(workspace->state().hasError());
    EXPECT_EQ(workspace->state().error()->message, QStringLiteral("file is not a database"));

    // Every later attempt fails the same way; none writes a new file over the old one.
    auth->updateUser(userOf(QStringLiteral("acct-a"), QStringLiteral("id-2")));
    await(workspace->whenBuilt());
    EXPECT_TRUE(workspace->state().hasError());
    EXPECT_THROW(await(database->uploadRecordDao().upsertRecords(batchFor(QStringLiteral("t")))),
                 DatabaseError);
    stop();
    QFile file(dbFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), garbage);
}

} // namespace
} // namespace zorvek::test
