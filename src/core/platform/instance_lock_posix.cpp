#include "core/platform/app_paths.h"
#include "core/platform/instance_lock.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zorvek {

namespace {

QString describe(const char* what, int code) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace

InstanceLock::Outcome InstanceLock::tryAcquire() {
    m_error.clear();
    if (isHeld())
        return Outcome::acquired;
    if (!makePrivateFolder(QFileInfo(m_path).absolutePath())) {
        m_error = QStringLiteral("The folder of %1 could not be created").arg(m_path);
        return Outcome::failed;
    }
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = describe("The lock file could not be opened", errno);
        return Outcome::failed;
    }
    // flock, not fcntl: its lock belongs to this open file, so it also keeps out a second
    // InstanceLock of this process, and closing some other descriptor of the file cannot drop it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return Outcome::heldElsewhere;
        m_error = describe("The lock file could not be locked", code);
        return Outcome::failed;
    }
    // For whoever looks into the file; nothing reads it back.
    const std::string pid = std::to_string(::getpid()) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, pid.data(), pid.size());
    }
    m_handle = fd;
    return Outcome::acquired;
}

void InstanceLock::release() {
    if (!isHeld())
        return;
    // Closing the only descriptor of the open file drops the lock.
    ::close(static_cast<int>(m_handle));
    m_handle = invalidHandle;
}

} // namespace zorvek
