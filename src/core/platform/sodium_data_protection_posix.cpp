/*
 * Implements the key-file cipher on POSIX systems. A 32-byte key is read through raw descriptors,
 * checked on the opened descriptor, and held in libsodium guarded memory for the object's
 * lifetime. Only protect() may create the key file, through createKeyFile, which stages the key
 * and links it into place; unprotect() only loads an existing key. Both serialise on m_mutex,
 * which key() relies on, and the loaded key is cached in m_key so later calls skip the file
 * entirely.
 */
#include "core/platform/app_paths.h"
#include "core/platform/data_protection_error.h"
#include "core/platform/keyring_unreachable_error.h"
#include "core/platform/platform_log.h"
#include "core/platform/sodium_data_protection.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace zorvek {

namespace {

// The stored form marker that both wrap and unwrap use.
constexpr QByteArrayView prefix = "zvs1:";
constexpr std::size_t keySize = crypto_secretbox_KEYBYTES;
constexpr std::size_t nonceSize = crypto_secretbox_NONCEBYTES;
constexpr std::size_t macSize = crypto_secretbox_MACBYTES;

// The static local calls sodium_init once, on first use. A failed initialisation stays failed, so
// every later call throws again.
void initialiseSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw DataProtectionError("libsodium could not be initialised");
}

std::string systemError(int code) {
    return std::system_category().message(code);
}

[[noreturn]] void fail(const QByteArray& path, const std::string& problem) {
    throw DataProtectionError("Key file " + path.toStdString() + ": " + problem);
}

// Owns one descriptor; -1 means none. reset closes the previous descriptor before taking the new
// one.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    void reset(int fd) {
        close();
        m_fd = fd;
    }
    // Closes now so that a failing close (a lost write on some file systems) can be seen.
    bool close() {
        // The field is set to -1 first, so the destructor never closes the descriptor a second
        // time. Closing when none is held counts as success.
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Loops because write may accept only part of the buffer, and retries on EINTR. A zero-byte write
// counts as failure, so the loop cannot spin forever.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Returns how many bytes arrived, stopping early at end of file or on an error. Callers compare
// the count with the size they asked for.
std::size_t readAll(int fd, unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void syncFolder(const QByteArray& folder) {
    // Makes the new name durable; a failure here costs nothing but that guarantee.
    const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

// The key lives in guarded memory (locked, fenced by guard pages, wiped when freed) and is
// read-only once loaded.
struct SodiumDataProtection::Key {
    Key()
        : bytes(static_cast<unsigned char*>(sodium_malloc(keySize))) {
        if (bytes == nullptr)
            throw std::bad_alloc();
    }
    ~Key() { sodium_free(bytes); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    unsigned char* bytes;
};

namespace {

// fsync makes the key durable before it is closed or linked. A failure here throws, and the caller
// then deletes the partial file.
void writeKey(const QByteArray& path, int fd, const unsigned char* key) {
    if (!writeAll(fd, key, keySize) || ::fsync(fd) != 0)
        fail(path, "cannot be written: " + systemError(errno));
}

// Puts a new random key at `path` unless one appears there first.
void createKeyFile(const QByteArray& path, const unsigned char* key) {
    // mkstemp replaces the six X characters with a unique suffix and opens the file with mode
    // 0600, in the same folder, so link() can place it.
    QByteArray staging = path + ".new-XXXXXX";
    Descriptor file(::mkstemp(staging.data()));
    if (file.get() < 0)
        fail(path, "cannot be created: " + systemError(errno));
    try {
        writeKey(path, file.get(), key);
        if (!file.close())
            fail(path, "cannot be written: " + systemError(errno));
    } catch (...) {
        ::unlink(staging.constData());
        throw;
    }

    // link() refuses an existing name, exactly like O_CREAT | O_EXCL, but the name only ever
    // points at a complete key.
    const int linked = ::link(staging.constData(), path.constData());
    // errno is saved because the following unlink may overwrite it.
    const int linkError = errno;
    ::unlink(staging.constData());
    // EEXIST means another process placed its key first. Its key wins, and key() rereads the file
    // instead of using the one generated here.
    if (linked == 0 || linkError == EEXIST) {
        syncFolder(QFile::encodeName(QFileInfo(QFile::decodeName(path)).path()));
        return;
    }
    // Only these codes mean the file system cannot make hard links; any other link error is fatal.
    if (linkError != EPERM && linkError != ENOTSUP && linkError != EOPNOTSUPP &&
        linkError != ENOSYS)
        fail(path, "cannot be created: " + systemError(linkError));

    // File systems without hard links: create exclusively and write in place. A process that
    // reads in between sees a short key and fails once rather than using it.
    Descriptor direct(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR));
    if (direct.get() < 0) {
        // Another process created the file in the meantime, so its key is the one to use.
        if (errno == EEXIST)
            return;
        fail(path, "cannot be created: " + systemError(errno));
    }
    try {
        writeKey(path, direct.get(), key);
        if (!direct.close())
            fail(path, "cannot be written: " + systemError(errno));
    } catch (...) {
        ::unlink(path.constData());
        throw;
    }
}

} // namespace

SodiumDataProtection::SodiumDataProtection(QString keyFilePath)
    : m_keyPath(std::move(keyFilePath)) {}

SodiumDataProtection::~SodiumDataProtection() = default;

// A failed load is not cached, so the next call tries the file again. Callers must hold m_mutex.
const SodiumDataProtection::Key& SodiumDataProtection::key(bool create) {
    if (m_key)
        return *m_key;
    initialiseSodium();
    const QByteArray path = QFile::encodeName(m_keyPath);

    // O_NONBLOCK: a FIFO planted at the path must not hang the open; it fails the check below.
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    Descriptor file(::open(path.constData(), flags));
    // Only a missing file leads to creation. Any other open failure falls through to the error
    // below.
    if (file.get() < 0 && errno == ENOENT) {
        if (!create)
            fail(path, "does not exist, so no value was protected with it");
        if (!makePrivateFolder(QFileInfo(m_keyPath).path()))
            fail(path, "its folder cannot be created");
        // The generated key lives in guarded memory only until it is written, and is wiped when
        // fresh goes out of scope.
        Key fresh;
        randombytes_buf(fresh.bytes, keySize);
        createKeyFile(path, fresh.bytes);
        // Read back what is on disk: another process may have placed its key first.
        file.reset(::open(path.constData(), flags));
    }
    if (file.get() < 0)
        fail(path,
             errno == ELOOP ? "is a symbolic link" : "cannot be opened: " + systemError(errno));

    // The checks run on the opened descriptor, so they apply to the very file that is read, not to
    // whatever the path names later.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        fail(path, "cannot be inspected: " + systemError(errno));
    if (!S_ISREG(info.st_mode))
        fail(path, "is not a regular file");
    if (info.st_uid != ::geteuid())
        fail(path, "belongs to another user");
    // Example: mode 0644 leaves 044 in the group and other bits, so the file is set to 0600 and
    // the warning reports 644.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0)
            fail(path, "is readable by others and cannot be restricted: " + systemError(errno));
        qCWarning(lcPlatform).noquote()
            << "Key file" << m_keyPath << "was accessible to other users (mode"
            << QString::number(info.st_mode & 0777, 8) << "); restricted to its owner";
    }
    // The exact size is checked before reading, so a truncated or padded file never yields a key.
    if (info.st_size != static_cast<off_t>(keySize))
        fail(path, "holds " + std::to_string(info.st_size) + " bytes instead of " +
                       std::to_string(keySize));

    auto loaded = std::make_unique<Key>();
    if (readAll(file.get(), loaded->bytes, keySize) != keySize)
        fail(path, "cannot be read completely");
    // Once loaded, the key pages become read-only for the object's lifetime.
    sodium_mprotect_readonly(loaded->bytes);
    m_key = std::move(loaded);
    return *m_key;
}

// A DataProtectionError from loading or creating the key propagates to the caller.
QByteArray SodiumDataProtection::protect(const QByteArray& plain) {
    const std::lock_guard lock(m_mutex);
    const Key& secret = key(true);

    const auto plainSize = static_cast<std::size_t>(plain.size());
    // Layout: a 24-byte nonce, then a 16-byte tag followed by the ciphertext. For example, 10
    // plain bytes seal to 50 bytes, and an empty value to 40.
    QByteArray sealed(static_cast<qsizetype>(nonceSize + macSize + plainSize), Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(out, nonceSize);
    crypto_secretbox_easy(out + nonceSize,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plainSize, out,
                          secret.bytes);
    return wrap(prefix, sealed);
}

std::optional<QByteArray> SodiumDataProtection::unprotect(const QByteArray& stored) {
    // The keyring's own protection reads its references; reaching this one with a reference means
    // the session bus offered no Secret Service when this process started.
    if (isKeyringReference(stored))
        throw KeyringUnreachableError();
    const std::optional<QByteArray> unwrapped = unwrap(prefix, stored);
    if (!unwrapped)
        return std::nullopt;
    const QByteArray& sealed = *unwrapped;
    const auto sealedSize = static_cast<std::size_t>(sealed.size());
    // Anything shorter than nonce plus tag, 40 bytes, cannot hold a sealed value. This check needs
    // neither the lock nor the key.
    if (sealedSize < nonceSize + macSize)
        return refuse("it is too short");

    // Key errors are logged and answered with nullopt here, whereas protect lets them propagate.
    const std::lock_guard lock(m_mutex);
    const Key* secret = nullptr;
    try {
        secret = &key(false);
    } catch (const DataProtectionError& error) {
        qCWarning(lcPlatform) << "Protected value cannot be read:" << error.what();
        return std::nullopt;
    }

    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    // The plain length is the sealed length minus 40. A failed tag check returns nonzero, and the
    // output buffer is discarded.
    QByteArray plain(static_cast<qsizetype>(sealedSize - nonceSize - macSize), Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), in + nonceSize,
                                   sealedSize - nonceSize, in, secret->bytes) != 0) {
        return refuse("it was altered or protected with another key");
    }
    return plain;
}

} // namespace zorvek
