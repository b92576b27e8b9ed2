/*
 * Tests the lock that allows one running instance per data folder. tryAcquire reports acquired,
 * heldElsewhere or failed; a holder's file contains its process id and is closed to group and
 * others. A forked child takes an exclusive flock on the same file to show the lock conflicts with
 * another process's, and that the kernel drops it when that process is killed.
 */
#include "core/platform/instance_lock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zorvek;

namespace {

class InstanceLockTest : public ::testing::Test {
protected:
    // In a folder that does not exist yet, as on a first start.
    QString lockPath() const { return dir.filePath(QStringLiteral("data/instance.lock")); }

    QTemporaryDir dir;
};

TEST_F(InstanceLockTest, OneHolderAtATimeUntilReleased) {
    InstanceLock first(lockPath());
    ASSERT_EQ(first.tryAcquire(), InstanceLock::Outcome::acquired)
        << first.errorString().toStdString();
    EXPECT_TRUE(first.isHeld());
    // Asking again while holding the lock still reports acquired.
    EXPECT_EQ(first.tryAcquire(), InstanceLock::Outcome::acquired)
        << "asking again changes nothing";

    {
        // Another open of the file, even in this process, is kept out.
        InstanceLock second(lockPath());
        // A second open of the same file conflicts even within one process, and that is
        // heldElsewhere, not a failure, so no error text.
        EXPECT_EQ(second.tryAcquire(), InstanceLock::Outcome::heldElsewhere);
        EXPECT_FALSE(second.isHeld());
        EXPECT_TRUE(second.errorString().isEmpty());
    }
    EXPECT_TRUE(first.isHeld()) << "a failed attempt must not drop the holder's lock";

    // After release the lock is free to a new InstanceLock.
    first.release();
    InstanceLock third(lockPath());
    EXPECT_EQ(third.tryAcquire(), InstanceLock::Outcome::acquired);

    QFile file(lockPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the holder's process id as decimal text, written when `third` acquired it.
    EXPECT_EQ(file.readAll().trimmed().toLongLong(), static_cast<qlonglong>(::getpid()));
    // Neither group nor others may read the file.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(InstanceLockTest, AProcessKilledOutrightLeavesNoStaleLock) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
    const QByteArray path = QFile::encodeName(lockPath());
    // The pipe lets the child report whether it got the lock before the parent tries.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls in the child: it takes the same kind of lock and waits to be killed.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
        // A non-blocking exclusive flock: '1' only if the open and the lock both succeeded.
        const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
        [[maybe_unused]] const ssize_t written = ::write(ready[1], &ok, 1);
        // The child holds the lock until it is killed.
        while (true)
            ::pause();
    }
    ::close(ready[1]);
    char ok = '0';
    // Blocks until the child has written its one byte.
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(ok, '1');

    InstanceLock lock(lockPath());
    // The child's flock keeps this InstanceLock out, so both use locks that conflict.
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Outcome::heldElsewhere);

    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child ensures it is gone, and its descriptor closed, before trying again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The kernel released the killed process's lock, so nothing stale remains.
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Outcome::acquired);
}

TEST_F(InstanceLockTest, AnUnusableLocationIsAFailureWithAReason) {
    // The lock's folder would have to be made where a file already is.
    QFile blocker(dir.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    InstanceLock lock(lockPath());
    // The folder cannot be made, which is reported as failed with a non-empty reason, not as
    // heldElsewhere.
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Outcome::failed);
    EXPECT_FALSE(lock.isHeld());
    EXPECT_FALSE(lock.errorString().isEmpty());
}

} // namespace
