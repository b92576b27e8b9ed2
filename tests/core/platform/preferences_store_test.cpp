/*
 * Tests the JSON-file preferences store by writing values and reading them back through a second
 * store opened on the same path. Each value keeps its type across reopening. Clearing leaves an
 * empty object on disk, and the file and its folder are owner-only. An unusable file is moved
 * aside with one warning, and the store then starts empty. A failed write or a non-finite double
 * leaves both memory and disk unchanged. Each fixture test gets a fresh temporary directory whose
 * data subfolder does not exist yet, and the in-memory store is checked for the same rejection of
 * NaN.
 */
#include "core/platform/json_preferences_store.h"
#include "core/platform/memory_preferences_store.h"
#include "file_mode.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using namespace zorvek;

namespace {

class JsonPreferencesStoreTest : public ::testing::Test {
protected:
    // The data subfolder is absent at the start of each test, so a store writing here must create
    // it; the permission test checks the mode it gives that folder.
    QString path() const { return dir.filePath(QStringLiteral("data/preferences.json")); }

    QByteArray fileBytes() const {
        QFile file(path());
        // An empty array stands for a missing or unreadable file, so a comparison against it fails
        // instead of the test crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void writeFile(const QByteArray& bytes) const {
        // The folder is made first because no store has run yet to create it.
        QDir().mkpath(QFileInfo(path()).path());
        QFile file(path());
        // ASSERT_TRUE here returns only from this helper, not from the calling test, which then
        // goes on with whatever is on disk.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Matches any suffix after corrupt-, so the tests count set-aside copies without relying on
    // how the store names them.
    QStringList setAsideFiles() const {
        return QDir(QFileInfo(path()).path())
            .entryList({QStringLiteral("preferences.json.corrupt-*")}, QDir::Files);
    }

    QTemporaryDir dir;
};

TEST_F(JsonPreferencesStoreTest, EveryTypeSurvivesARestartWithItsType) {
    // Covers non-ASCII letters, a character outside the Basic Multilingual Plane, embedded quotes
    // and a newline, so JSON escaping and surrogate pairs must round-trip exactly.
    const QString text = QStringLiteral("Zoë \u00e9t\u00e9 \U0001F4F7 \"quoted\"\n");
    // The qint64 extremes only survive if integers are stored as integers; a double keeps 53 bits
    // of mantissa and would change them.
    constexpr qint64 big = std::numeric_limits<qint64>::max();
    constexpr qint64 small = std::numeric_limits<qint64>::min();
    {
        JsonPreferencesStore store(path());
        EXPECT_TRUE(store.setString(QStringLiteral("text"), text));
        EXPECT_TRUE(store.setString(QStringLiteral("empty"), QString()));
        EXPECT_TRUE(store.setInt(QStringLiteral("big"), big));
        EXPECT_TRUE(store.setInt(QStringLiteral("small"), small));
        EXPECT_TRUE(store.setBool(QStringLiteral("flag"), false));
        EXPECT_TRUE(store.setDouble(QStringLiteral("whole"), 3.0));
        EXPECT_TRUE(store.setDouble(QStringLiteral("ratio"), 0.1));
        EXPECT_TRUE(store.setString(QStringLiteral("gone"), QStringLiteral("x")));
        // A removal is persisted like a write, so the reopened store must not see this key.
        EXPECT_TRUE(store.remove(QStringLiteral("gone")));
    }

    JsonPreferencesStore reopened(path());
    EXPECT_EQ(reopened.getString(QStringLiteral("text")), text);
    EXPECT_EQ(reopened.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(reopened.getInt(QStringLiteral("big")), big);
    EXPECT_EQ(reopened.getInt(QStringLiteral("small")), small);
    EXPECT_EQ(reopened.getBool(QStringLiteral("flag")), false);
    EXPECT_EQ(reopened.getDouble(QStringLiteral("ratio")), 0.1);
    // A whole double stays a double: the type decides which getter answers.
    EXPECT_EQ(reopened.getDouble(QStringLiteral("whole")), 3.0);
    EXPECT_EQ(reopened.getInt(QStringLiteral("whole")), std::nullopt);
    EXPECT_EQ(reopened.getString(QStringLiteral("big")), std::nullopt);
    EXPECT_FALSE(reopened.contains(QStringLiteral("gone")));
    // Seven keys remain: text, empty, big, small, flag, whole and ratio.
    EXPECT_EQ(reopened.keys().size(), 7);
    // An empty set-aside path shows that the reopened file parsed without trouble.
    EXPECT_TRUE(reopened.setAsidePath().isEmpty());
}

TEST_F(JsonPreferencesStoreTest, ClearWipesEverythingAndLeavesAValidEmptyFile) {
    {
        JsonPreferencesStore store(path());
        store.setString(QStringLiteral("token"), QStringLiteral("zvs1:abc"));
        store.setInt(QStringLiteral("count"), 4);
        EXPECT_TRUE(store.clear());
        EXPECT_TRUE(store.keys().isEmpty());
    }
    // After clear the file must still parse, as an empty object rather than an empty or missing
    // file.
    EXPECT_EQ(nlohmann::json::parse(fileBytes().toStdString()), nlohmann::json::object());
    EXPECT_TRUE(JsonPreferencesStore(path()).keys().isEmpty());
}

TEST_F(JsonPreferencesStoreTest, FileIsReadableByItsOwnerOnly) {
    // A zero umask keeps the process mask from narrowing the modes, so the 0600 and 0700 checked
    // below come from the store itself; the old mask is restored right after the first write.
    const mode_t previousMask = ::umask(0);
    JsonPreferencesStore store(path());
    store.setBool(QStringLiteral("a"), true);
    ::umask(previousMask);
    EXPECT_EQ(fileMode(path()), 0600);
    EXPECT_EQ(fileMode(QFileInfo(path()).path()), 0700);

    // A file someone loosened is tightened again by the next write.
    ::chmod(QFile::encodeName(path()).constData(), 0644);
    // Every write resets the mode, not just the one that created the file.
    store.setBool(QStringLiteral("a"), false);
    EXPECT_EQ(fileMode(path()), 0600);
}

TEST_F(JsonPreferencesStoreTest, UnusableFileIsSetAsideAndTheStoreStartsEmpty) {
    // Each entry fails differently: broken syntax, a non-object top level, value types the store
    // does not accept, an integer past qint64, and bytes that are not UTF-8.
    const QList<QByteArray> unusable = {
        "{\"a\": 1,",                    // cut short
        "not json at all",               //
        "[\"a\", 1]",                    // not an object
        "{\"a\": null}",                 // unsupported value types
        "{\"a\": {\"b\": 1}}",           //
        "{\"a\": 18446744073709551615}", // beyond qint64
        "{\"a\": \"\xff\xfe\"}",         // not UTF-8
    };
    for (const QByteArray& bytes : unusable) {
        SCOPED_TRACE(bytes.toStdString());
        // Copies left by the previous entry are deleted so that the count of exactly one below
        // belongs to this entry.
        for (const QString& old : setAsideFiles())
            QFile::remove(QFileInfo(path()).dir().filePath(old));
        writeFile(bytes);

        // Uses the default category; exactly one warning naming the set-aside path is expected.
        const LogCapture log;
        JsonPreferencesStore store(path());
        EXPECT_TRUE(store.keys().isEmpty());
        ASSERT_EQ(setAsideFiles().size(), 1);
        // The unusable file is moved rather than copied, so the original path is free for the next
        // write.
        EXPECT_FALSE(QFile::exists(path()));

        QFile aside(store.setAsidePath());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        EXPECT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.anyContains(store.setAsidePath()));

        // The store is usable again and the bad copy stays where it was put.
        EXPECT_TRUE(store.setInt(QStringLiteral("b"), 2));
        // A separate store reading the path confirms that a fresh file was written in place of the
        // moved one.
        EXPECT_EQ(JsonPreferencesStore(path()).getInt(QStringLiteral("b")), 2);
        EXPECT_TRUE(QFile::exists(store.setAsidePath()));
    }
}

TEST_F(JsonPreferencesStoreTest, EmptyFileIsAnEmptyStoreWithoutComplaint) {
    // Zero bytes count as an empty store, unlike the unparsable inputs above: no warning and no
    // set-aside copy.
    writeFile({});
    const LogCapture log;
    JsonPreferencesStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_TRUE(log.warnings().isEmpty());
    EXPECT_TRUE(setAsideFiles().isEmpty());
}

TEST(PreferencesStoreTest, RejectedChangeLeavesMemoryAndDiskAsTheyWere) {
    QTemporaryDir dir;
    // The data "folder" is a file, so no write can succeed.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const LogCapture log;
    JsonPreferencesStore unwritable(dir.filePath(QStringLiteral("blocker/preferences.json")));
    // The failed write returns false and the value is not kept in memory either, so contains stays
    // false; a warning is logged.
    EXPECT_FALSE(unwritable.setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(unwritable.contains(QStringLiteral("k")));
    EXPECT_FALSE(log.warnings().isEmpty());

    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    JsonPreferencesStore store(path);
    ASSERT_TRUE(store.setDouble(QStringLiteral("ratio"), 0.5));
    // The file's bytes are captured before the rejected writes so they can be compared byte for
    // byte afterwards.
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // JSON has no form for NaN or infinity, so each is refused and the earlier 0.5 stays both in
    // the store and on disk.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(store.setDouble(QStringLiteral("ratio"), bad));
        EXPECT_EQ(store.getDouble(QStringLiteral("ratio")), 0.5);
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    MemoryPreferencesStore memory;
    // The memory store refuses NaN too, although it has no file to protect.
    EXPECT_FALSE(memory.setDouble(QStringLiteral("ratio"), std::nan("")));
    EXPECT_FALSE(memory.contains(QStringLiteral("ratio")));
}

} // namespace
