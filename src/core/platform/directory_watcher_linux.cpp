#include "core/platform/directory_watcher.h"
#include "core/platform/platform_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace zorvek {

namespace {

// Every folder of the tree gets the same watch. Symbolic links below the watched folder are not
// followed (a link to a parent would make the tree endless); the watched folder itself may be
// one. IN_EXCL_UNLINK keeps a deleted file that is still open from reporting on our behalf.
constexpr std::uint32_t folderMask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF |
                                     IN_ONLYDIR | IN_EXCL_UNLINK;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString watchFailure(const QString& folder, int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("The folder \"%1\" does not exist").arg(folder);
    case ENOTDIR:
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    case EACCES:
        return QStringLiteral("Access to the folder \"%1\" is denied").arg(folder);
    case ENOSPC:
        return QStringLiteral("The folder \"%1\" cannot be watched: the system's limit of "
                              "watched folders (fs.inotify.max_user_watches) is reached")
            .arg(folder);
    default:
        return QStringLiteral("The folder \"%1\" cannot be watched: %2")
            .arg(folder, systemError(error));
    }
}

// A file found in a folder that appeared while being watched may still be in the middle of
// being written. The kernel refuses a read lease exactly while somebody (this process included)
// holds the file open for writing, which tells a finished file from one still being written
// without waiting. `unknown` where leases are not available (another user's file, a file system
// without them).
enum class WriteState { closed, open, unknown };

WriteState writeState(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: a write lease held by someone else must not make this open wait.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return WriteState::unknown;
    WriteState state = WriteState::closed;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        state = (errno == EAGAIN || errno == EBUSY) ? WriteState::open : WriteState::unknown;
    ::close(fd);
    return state;
}

bool isUnder(const QString& path, const QString& folder) {
    return path.size() > folder.size() && path.startsWith(folder) &&
           path.at(folder.size()) == QLatin1Char('/');
}

class InotifyWatcher final : public QObject, public DirectoryWatcher {
public:
    InotifyWatcher(QString folder, Handlers handlers)
        : m_folder(std::move(folder))
        , m_handlers(std::move(handlers)) {
        start();
    }

    ~InotifyWatcher() override { stop(); }
    InotifyWatcher(const InotifyWatcher&) = delete;
    InotifyWatcher& operator=(const InotifyWatcher&) = delete;

    const QString& folder() const override { return m_folder; }

    void stop() override {
        *m_stopped = true;
        if (m_notifier != nullptr) {
            // stop() may run inside the notifier's own signal (a handler cancelling): it is
            // switched off now and deleted once that signal has returned.
            m_notifier->setEnabled(false);
            m_notifier->disconnect();
            m_notifier->deleteLater();
            m_notifier = nullptr;
        }
        if (m_fd >= 0) {
            // Closing the instance releases every watch it holds.
            ::close(m_fd);
            m_fd = -1;
        }
        m_folders.clear();
        m_known.clear();
        m_pending.clear();
    }

private:
    // What a file seen being written will be reported as once its writer closes it.
    enum class Pending { created, rewritten };

    void start() {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0) {
            failLater(QStringLiteral("The folder \"%1\" cannot be watched: %2")
                          .arg(m_folder, systemError(errno)));
            return;
        }
        m_rootWatch = addWatch(m_folder, true);
        if (m_rootWatch < 0) {
            failLater(watchFailure(m_folder, -m_rootWatch));
            return;
        }
        // The files already there are known (for removals) but not announced: whoever starts
        // watching lists the folder itself.
        std::vector<DirectoryEvent> none;
        watchContents(m_folder, false, none);
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }

    // The watch descriptor, or minus the error number.
    int addWatch(const QString& folder, bool followLink = false) {
        const QByteArray native = QFile::encodeName(folder);
        const int wd = ::inotify_add_watch(m_fd, native.constData(),
                                           followLink ? folderMask : folderMask | IN_DONT_FOLLOW);
        if (wd < 0)
            return -errno;
        m_folders.insert(wd, folder);
        return wd;
    }

    // Watches the folders below `folder` and learns its files; with `announce`, each finished
    // file is reported as added and each one still being written is reported once it is closed.
    void watchContents(const QString& folder, bool announce, std::vector<DirectoryEvent>& events) {
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.isSymLink())
                continue;
            const QString path = entry.absoluteFilePath();
            if (entry.isDir()) {
                watchFolder(path, announce, events);
                continue;
            }
            if (m_known.contains(path) || m_pending.contains(path))
                continue;
            if (announce && writeState(path) == WriteState::open) {
                m_pending.insert(path, Pending::created);
                continue;
            }
            m_known.insert(path);
            if (announce)
                events.push_back({DirectoryChange::added, path});
        }
    }

    void watchFolder(const QString& folder, bool announce, std::vector<DirectoryEvent>& events) {
        const int wd = addWatch(folder);
        if (wd < 0) {
            // A subfolder that cannot be followed (no access, watch limit) is a loss of that
            // subfolder only; the rest of the tree goes on being watched.
            qCWarning(lcPlatform).noquote() << watchFailure(folder, -wd);
            return;
        }
        watchContents(folder, announce, events);
    }

    // A folder of the tree went away (deleted, or moved elsewhere or to another name): each
    // file it held is removed, and its watches go.
    void forgetFolder(const QString& folder, std::vector<DirectoryEvent>& events) {
        QStringList gone;
        for (const QString& path : std::as_const(m_known)) {
            if (isUnder(path, folder))
                gone.push_back(path);
        }
        gone.sort();
        for (const QString& path : std::as_const(gone)) {
            m_known.remove(path);
            events.push_back({DirectoryChange::removed, path});
        }
        for (auto it = m_pending.begin(); it != m_pending.end();) {
            it = isUnder(it.key(), folder) ? m_pending.erase(it) : std::next(it);
        }
        for (auto it = m_folders.begin(); it != m_folders.end();) {
            if (it.value() == folder || isUnder(it.value(), folder)) {
                ::inotify_rm_watch(m_fd, it.key());
                it = m_folders.erase(it);
            } else {
                ++it;
            }
        }
    }

    void readEvents() {
        std::vector<DirectoryEvent> events;
        std::optional<QString> failure;
        // Large enough for hundreds of events per read; the loop drains the queue either way.
        alignas(inotify_event) char buffer[16 * 1024];
        while (!failure) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (got <= 0) {
                failure = QStringLiteral("Changes in the folder \"%1\" can no longer be read: %2")
                              .arg(m_folder, systemError(got < 0 ? errno : EIO));
                break;
            }
            const auto size = static_cast<std::size_t>(got);
            for (std::size_t at = 0; at + sizeof(inotify_event) <= size && !failure;) {
                inotify_event event{};
                std::memcpy(&event, buffer + at, sizeof event);
                const char* name = buffer + at + sizeof event;
                const std::size_t nameLength = ::strnlen(name, event.len);
                failure = handle(
                    event, QFile::decodeName(QByteArray(name, static_cast<qsizetype>(nameLength))),
                    events);
                at += sizeof event + event.len;
            }
        }
        deliver(std::move(events), std::move(failure));
    }

    // Folds one kernel event into the state; a failure ends the watch.
    std::optional<QString> handle(const inotify_event& event, const QString& name,
                                  std::vector<DirectoryEvent>& events) {
        const std::uint32_t mask = event.mask;
        if ((mask & IN_Q_OVERFLOW) != 0) {
            return QStringLiteral("Changes in the folder \"%1\" were lost: too many happened at "
                                  "once")
                .arg(m_folder);
        }
        const auto folder = m_folders.constFind(event.wd);
        if (folder == m_folders.cend())
            return std::nullopt; // a watch already given up; its last events mean nothing
        if (event.wd == m_rootWatch) {
            if ((mask & IN_DELETE_SELF) != 0)
                return QStringLiteral("The watched folder \"%1\" was deleted").arg(m_folder);
            if ((mask & IN_MOVE_SELF) != 0)
                return QStringLiteral("The watched folder \"%1\" was moved or renamed")
                    .arg(m_folder);
            if ((mask & IN_UNMOUNT) != 0)
                return QStringLiteral("The file system of the watched folder \"%1\" was unmounted")
                    .arg(m_folder);
            if ((mask & IN_IGNORED) != 0)
                return QStringLiteral("The watched folder \"%1\" can no longer be watched")
                    .arg(m_folder);
        }
        if ((mask & IN_IGNORED) != 0) {
            m_folders.remove(event.wd);
            return std::nullopt;
        }
        // A subfolder's own deletion or move is handled through its parent's event, which
        // names it.
        if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0 || name.isEmpty())
            return std::nullopt;

        const QString path = folder.value() + QLatin1Char('/') + name;
        if ((mask & IN_ISDIR) != 0) {
            if ((mask & (IN_CREATE | IN_MOVED_TO)) != 0)
                watchFolder(path, true, events);
            else if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
                forgetFolder(path, events);
            return std::nullopt;
        }
        if ((mask & IN_CREATE) != 0)
            m_pending.insert(path, Pending::created);
        if ((mask & IN_MODIFY) != 0 && !m_pending.contains(path))
            m_pending.insert(path, m_known.contains(path) ? Pending::rewritten : Pending::created);
        if ((mask & IN_CLOSE_WRITE) != 0) {
            const bool wasWritten = m_pending.remove(path);
            if (!m_known.contains(path)) {
                // Also a file whose creation was missed (written in a new folder before its
                // watch was in place): its closing is the first and the decisive sign.
                m_known.insert(path);
                events.push_back({DirectoryChange::added, path});
            } else if (wasWritten) {
                events.push_back({DirectoryChange::modified, path});
            }
        }
        if ((mask & IN_MOVED_TO) != 0) {
            m_pending.remove(path);
            const bool replaced = m_known.contains(path);
            m_known.insert(path);
            events.push_back({replaced ? DirectoryChange::modified : DirectoryChange::added, path});
        }
        if ((mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
            m_pending.remove(path);
            // A file never reported (still being written) leaves without a word.
            if (m_known.remove(path))
                events.push_back({DirectoryChange::removed, path});
        }
        return std::nullopt;
    }

    void failLater(QString reason) {
        QTimer::singleShot(0, this, [this, reason = std::move(reason)] { deliver({}, reason); });
    }

    // Calls the handlers in order. Any of them may stop or destroy this watcher, so after each
    // call only the shared flag is looked at, and the handlers themselves are copies.
    void deliver(std::vector<DirectoryEvent> events, std::optional<QString> failure) {
        const std::shared_ptr<bool> stopped = m_stopped;
        const auto onEvent = m_handlers.onEvent;
        for (const DirectoryEvent& event : events) {
            if (*stopped)
                return;
            if (onEvent)
                onEvent(event);
        }
        if (!failure || *stopped)
            return;
        const auto onError = m_handlers.onError;
        stop();
        if (onError)
            onError(*failure);
    }

    QString m_folder;
    Handlers m_handlers;
    std::shared_ptr<bool> m_stopped = std::make_shared<bool>(false);
    int m_fd = -1;
    int m_rootWatch = -1;
    QSocketNotifier* m_notifier = nullptr;
    // Every watched folder of the tree by its watch descriptor.
    QHash<int, QString> m_folders;
    // Files that are there and finished: present at the start or reported since.
    QSet<QString> m_known;
    // Files written to since they were last closed.
    QHash<QString, Pending> m_pending;
};

} // namespace

std::unique_ptr<DirectoryWatcher> createDirectoryWatcher(const QString& folder,
                                                         DirectoryWatcher::Handlers handlers) {
    return std::make_unique<InotifyWatcher>(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()),
                                            std::move(handlers));
}

} // namespace zorvek
