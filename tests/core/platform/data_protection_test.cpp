/*
 * Tests SodiumDataProtection, which turns values into "zvs1:" plus base64 text and back with a
 * 32-byte key file. The key file is created by the first protect. unprotect returns an empty
 * optional and logs one warning for any value it cannot read, and never creates a key. A key file
 * open to others is narrowed to 0600. One of the wrong size, a link, a directory or owned by
 * another user makes both directions fail and is left untouched. Instances starting at once must
 * end up with one shared key.
 */
#include "core/platform/data_protection_error.h"
#include "core/platform/sodium_data_protection.h"
#include "file_mode.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <latch>
#include <thread>
#include <vector>

using namespace zorvek;

namespace {

// Mode 0600 expressed as Qt permission flags.
constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

class SodiumDataProtectionTest : public ::testing::Test {
protected:
    // The key lives in a folder that does not exist yet, as on a first start.
    QString keyPath() const { return dir.filePath(QStringLiteral("data/token.key")); }

    // Empty bytes when the key file is missing or cannot be opened, so before and after states
    // compare directly.
    QByteArray keyBytes() const {
        QFile file(keyPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Creates the data folder if needed, then writes the given bytes with owner-only mode, so only
    // the content differs from a good key.
    void writeKeyFile(const QByteArray& bytes) const {
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QFile file(keyPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QFile::setPermissions(keyPath(), ownerOnly);
    }

    QTemporaryDir dir;
};

TEST_F(SodiumDataProtectionTest, ValuesRoundTripAsText) {
    SodiumDataProtection protection(keyPath());
    // Empty, token-like text, bytes with NUL and 0xff, and 64 KiB of one character.
    const QList<QByteArray> plains = {
        QByteArray(),
        QByteArrayLiteral("eyJhbGciOiJSUzI1NiJ9.refresh-token"),
        QByteArray("\0binary\0\xff\x01", 11),
        QByteArray(64 * 1024, 'x'),
    };
    // Only the prefix, the standard base64 alphabet and trailing padding are allowed, so stored
    // values fit in text files.
    static const QRegularExpression textSafe(QStringLiteral("^zvs1:[A-Za-z0-9+/]*=*$"));
    for (const QByteArray& plain : plains) {
        SCOPED_TRACE(plain.left(40).toStdString());
        const QByteArray stored = protection.protect(plain);
        EXPECT_TRUE(textSafe.match(QString::fromLatin1(stored)).hasMatch());
        EXPECT_TRUE(DataProtection::isProtected(stored));
        // The clear bytes must not appear in the stored form. The empty value is exempt because
        // every array contains it.
        EXPECT_FALSE(stored.contains(plain) && !plain.isEmpty());
        EXPECT_EQ(protection.unprotect(stored), plain);
    }
}

TEST_F(SodiumDataProtectionTest, SameTextProtectsDifferentlyEachTime) {
    SodiumDataProtection protection(keyPath());
    const QByteArray first = protection.protect("token");
    const QByteArray second = protection.protect("token");
    // The two outputs differ, yet the later one still decodes to the same text.
    EXPECT_NE(first, second);
    EXPECT_EQ(protection.unprotect(second), QByteArray("token"));
}

TEST_F(SodiumDataProtectionTest, AlteredOrForeignValuesFailCleanly) {
    SodiumDataProtection protection(keyPath());
    const QByteArray stored = protection.protect("a refresh token of some length");
    // Drops the 5-character prefix "zvs1:" so other prefixes can be put in front of the same
    // base64.
    const QByteArray body = stored.mid(5);

    // Swaps one base64 character between 'A' and 'B'. This changes the decoded bits at that place
    // while the text stays valid base64.
    const auto flipped = [&](qsizetype at) {
        QByteArray copy = stored;
        copy[at] = copy.at(at) == 'A' ? 'B' : 'A';
        return copy;
    };
    // Offset 6 is the second base64 character after the prefix. 5 + 36 lies 36 characters in,
    // which is decoded byte 27. size - 6 stays clear of any trailing '=' padding. Keeping 40
    // characters leaves 35 of base64, about 26 bytes.
    const QList<std::pair<const char*, QByteArray>> bad = {
        {"nonce altered", flipped(6)},
        {"tag altered", flipped(5 + 36)},
        {"ciphertext altered", flipped(stored.size() - 6)},
        {"truncated", stored.left(stored.size() - 4)},
        {"cut to the prefix", stored.left(5)},
        {"shorter than nonce and tag", stored.left(40)},
        {"other scheme", "zvd1:" + body},
        {"later version", "zvs2:" + body},
        {"not base64", "zvs1:!" + body.mid(1)},
        {"clear value", "plain-token"},
        {"empty", QByteArray()},
    };
    const LogCapture log;
    for (const auto& [what, value] : bad) {
        SCOPED_TRACE(what);
        EXPECT_EQ(protection.unprotect(value), std::nullopt);
    }
    // Each bad value logs exactly one warning, and no warning quotes the clear text.
    EXPECT_EQ(log.warnings().size(), bad.size());
    EXPECT_FALSE(log.anyContains(QStringLiteral("refresh token")));

    QTemporaryDir otherDir;
    // An instance with its own key in a separate folder must not decode a value made under the
    // first key.
    SodiumDataProtection otherKey(otherDir.filePath(QStringLiteral("token.key")));
    otherKey.protect("creates the other key");
    EXPECT_EQ(otherKey.unprotect(stored), std::nullopt);
}

TEST(DataProtectionTest, ProtectedFamilyIsRecognisedAndClearValuesAreNot) {
    const QList<std::pair<QByteArray, bool>> cases = {
        {"zvs1:AAAA", true},
        {"zvd1:AAAA", true},
        {"zvx12:", true},
        {"eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiIxIn0.sig", false},
        {"AMf-vBx_refresh_token", false},
        {"zv1:AAAA", false},
        {"zvS1:AAAA", false},
        {"zvs:AAAA", false},
        {"zvs1", false},
        {"", false},
    };
    // The cases accept "zv", one lowercase letter, at least one digit and a colon. Uppercase
    // letters, missing digits or letter, and a missing colon are rejected.
    for (const auto& [value, isProtected] : cases)
        EXPECT_EQ(DataProtection::isProtected(value), isProtected) << value.toStdString();
}

TEST_F(SodiumDataProtectionTest, KeyFileIsPrivateMadeOnFirstProtectAndSharedByLaterInstances) {
    {
        SodiumDataProtection reader(keyPath());
        const LogCapture log;
        EXPECT_EQ(reader.unprotect("zvs1:" + QByteArray(60, 'A')), std::nullopt);
        EXPECT_FALSE(QFile::exists(keyPath())) << "unprotect must not create a key";
    }

    QByteArray stored;
    {
        SodiumDataProtection first(keyPath());
        stored = first.protect("session token");
    }
    const QByteArray key = keyBytes();
    // The key is 32 raw bytes in a 0600 file, and the folder created for it is 0700.
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(fileMode(keyPath()), 0600);
    EXPECT_EQ(fileMode(dir.filePath(QStringLiteral("data"))), 0700);

    // A new instance is what a restart or a second process sees.
    SodiumDataProtection second(keyPath());
    EXPECT_EQ(second.unprotect(stored), QByteArray("session token"));
    second.protect("another");
    // Protecting under the second instance keeps the key bytes unchanged and leaves no temporary
    // or extra file beside it.
    EXPECT_EQ(keyBytes(), key);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::Files),
              QStringList{QStringLiteral("token.key")});
}

TEST_F(SodiumDataProtectionTest, InstancesStartingTogetherAgreeOnOneKey) {
    constexpr int count = 8;
    std::vector<QByteArray> stored(count);
    // The latch releases all eight threads only after each has built its instance, so every first
    // protect competes to create the key.
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            SodiumDataProtection protection(keyPath());
            start.arrive_and_wait();
            stored[static_cast<std::size_t>(i)] = protection.protect(QByteArray::number(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // A reader made afterwards decodes every thread's value, which requires that all eight used
    // the key now on disk; exactly one file remains.
    SodiumDataProtection reader(keyPath());
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(reader.unprotect(stored[static_cast<std::size_t>(i)]), QByteArray::number(i));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::Files).size(), 1);
}

TEST_F(SodiumDataProtectionTest, KeyFileOpenToOthersIsRestricted) {
    // A temporary instance creates the key, then the file is widened to 0644.
    const QByteArray stored = SodiumDataProtection(keyPath()).protect("token");
    ::chmod(QFile::encodeName(keyPath()).constData(), 0644);

    const LogCapture log;
    SodiumDataProtection protection(keyPath());
    // Reading still succeeds, the mode returns to 0600 and a warning names the change.
    EXPECT_EQ(protection.unprotect(stored), QByteArray("token"));
    EXPECT_EQ(fileMode(keyPath()), 0600);
    EXPECT_TRUE(log.anyContains(QStringLiteral("restricted to its owner")));
}

TEST_F(SodiumDataProtectionTest, UnusableKeyFileFailsBothWaysAndIsLeftAlone) {
    const QByteArray stored = SodiumDataProtection(keyPath()).protect("token");
    const QByteArray key = keyBytes();

    // Each damage replaces the good key: 31 bytes, 33 bytes ending in a newline, empty, a symbolic
    // link to a copy of the key, or a directory.
    const QList<std::pair<const char*, std::function<void()>>> damages = {
        {"too short", [&] { writeKeyFile(key.left(31)); }},
        {"too long", [&] { writeKeyFile(key + '\n'); }},
        {"empty", [&] { writeKeyFile({}); }},
        {"symbolic link",
         [&] {
             const QString target = dir.filePath(QStringLiteral("elsewhere.key"));
             QFile::remove(target);
             QFile::remove(keyPath());
             QFile real(target);
             ASSERT_TRUE(real.open(QIODevice::WriteOnly));
             real.write(key);
             real.close();
             ASSERT_TRUE(QFile::link(target, keyPath()));
         }},
        {"directory",
         [&] {
             QFile::remove(keyPath());
             ASSERT_TRUE(QDir().mkdir(keyPath()));
         }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        damage();
        // Captured before the instance runs, to show afterwards that nothing was repaired,
        // replaced or deleted.
        const bool wasLink = QFileInfo(keyPath()).isSymLink();
        const bool wasDir = QFileInfo(keyPath()).isDir();
        const QByteArray content = keyBytes();

        const LogCapture log;
        SodiumDataProtection protection(keyPath());
        EXPECT_EQ(protection.unprotect(stored), std::nullopt);
        EXPECT_THROW(protection.protect("token"), DataProtectionError);
        // Exactly one warning is logged across the failed unprotect and the throwing protect.
        EXPECT_EQ(log.warnings().size(), 1);

        EXPECT_EQ(QFileInfo(keyPath()).isSymLink(), wasLink);
        EXPECT_EQ(QFileInfo(keyPath()).isDir(), wasDir);
        EXPECT_EQ(keyBytes(), content);
        // Clears whichever of directory or file the damage left, so the next damage starts from
        // nothing.
        QDir(keyPath()).removeRecursively();
        QFile::remove(keyPath());
    }
}

TEST_F(SodiumDataProtectionTest, KeyFileOfAnotherUserIsRefused) {
    // Changing a file's owner needs root, so other users skip this test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "handing a file to another user needs root";
    const QByteArray stored = SodiumDataProtection(keyPath()).protect("token");
    // Hands the key file to a different user and group. A key the process does not own must be
    // refused even though root can read it.
    ASSERT_EQ(::chown(QFile::encodeName(keyPath()).constData(), 65534, 65534), 0);

    const LogCapture log;
    SodiumDataProtection protection(keyPath());
    EXPECT_EQ(protection.unprotect(stored), std::nullopt);
    EXPECT_TRUE(log.anyContains(QStringLiteral("belongs to another user")));
}

} // namespace
