#include "core/platform/code_signature_error.h"
#include "core/platform/detached_signature.h"
#include "core/platform/installer_launcher.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

extern char** environ;

namespace zorvek {

namespace {

constexpr qint64 maxInstallerBytes = qint64(2) * 1024 * 1024 * 1024;

std::runtime_error systemError(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The whole of a regular file of ours that only we may write, read through one descriptor. A
// link, another user's file or one that others may change is refused: its bytes could change
// under us.
QByteArray readOwnFile(const QString& path, const char* what) {
    const QByteArray native = QFile::encodeName(path);
    FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw CodeSignatureError(std::string("the ") + what + " is missing");
        if (error == ELOOP)
            throw CodeSignatureError(std::string("the ") + what + " is a link, not a file");
        throw systemError(std::string("cannot open the ") + what, error);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw systemError(std::string("cannot inspect the ") + what, errno);
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw CodeSignatureError(std::string("the ") + what +
                                 " is not a regular file that only this user may change");
    if (status.st_size > maxInstallerBytes)
        throw std::runtime_error(std::string("the ") + what + " is too large");
    QByteArray bytes(static_cast<qsizetype>(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::read(fd.get(), bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw systemError(std::string("cannot read the ") + what, errno);
        if (got == 0)
            throw std::runtime_error(std::string("the ") + what + " shrank while being read");
        done += got;
    }
    return bytes;
}

// A sealed in-memory copy of `bytes`: nobody, this process included, can change it any more.
// Close-on-exec, so that no other process the program starts inherits it.
int sealedCopy(const QByteArray& bytes) {
    FileDescriptor fd(::memfd_create("zorvek-installer", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (fd.get() < 0)
        throw systemError("cannot make a sealed copy of the installer", errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote =
            ::write(fd.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            throw systemError("cannot fill the installer's sealed copy", errno);
        done += wrote;
    }
    if (::fchmod(fd.get(), S_IRUSR | S_IXUSR) != 0 ||
        ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) !=
            0)
        throw systemError("cannot seal the installer's copy", errno);
    return fd.release();
}

// Runs the executable behind `executable` in a process of its own (a new session, parented to
// init, so the program may end at once) and returns once it runs. Between fork and exec only
// async-signal-safe calls are made; a failed exec reports its errno through a close-on-exec pipe,
// which otherwise closes by itself when the exec succeeds.
void startDetached(int executable, const QByteArray& name, const QByteArray& folder) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        throw systemError("cannot start the installer", errno);
    FileDescriptor reading(report[0]);
    char* const argv[] = {const_cast<char*>(name.constData()), nullptr};

    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[1]);
        throw systemError("cannot start the installer", error);
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int error = errno;
                [[maybe_unused]] const ssize_t ignored = ::write(report[1], &error, sizeof error);
            }
            ::_exit(0);
        }
        // A script is read by its interpreter through /dev/fd, so the copy must survive the exec.
        ::fcntl(executable, F_SETFD, 0);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0) {
            // The installer then starts in the program's own working folder.
        }
        ::fexecve(executable, argv, environ);
        const int error = errno;
        [[maybe_unused]] const ssize_t ignored = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = -1;
    do {
        got = ::read(reading.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error))
        throw systemError("cannot start the installer", error);
}

class LinuxInstallerLauncher final : public InstallerLauncher {
public:
    explicit LinuxInstallerLauncher(InstallerTrust trust)
        : m_trust(std::move(trust)) {}

    QString detachedSignatureSuffix() const override { return QStringLiteral(".sig"); }

    void verifyAndStart(const QString& path) override {
        const QByteArray bytes = readOwnFile(path, "installer");
        const QByteArray document =
            readOwnFile(path + detachedSignatureSuffix(), "installer's signature");
        checkDetachedSignature(bytes, decodeDetachedSignature(document), m_trust);
        // From here on only the bytes just verified are used; the file itself is not read again.
        FileDescriptor copy(sealedCopy(bytes));
        const QFileInfo file(path);
        startDetached(copy.get(), QFile::encodeName(file.absoluteFilePath()),
                      QFile::encodeName(file.absolutePath()));
    }

private:
    InstallerTrust m_trust;
};

} // namespace

std::unique_ptr<InstallerLauncher> createSystemInstallerLauncher(InstallerTrust trust) {
    return std::make_unique<LinuxInstallerLauncher>(std::move(trust));
}

} // namespace zorvek
