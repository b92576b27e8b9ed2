#include "core/platform/directory_watcher.h"
#include "core/platform/platform_log.h"
#include "core/platform/windows_headers.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zorvek {

namespace {

// How often a file seen changing is looked at again, and how often the watched folder itself is
// checked when nothing happens (a rename of the folder is not reported inside it).
constexpr DWORD settleIntervalMs = 250;
constexpr DWORD idleCheckIntervalMs = 1000;

constexpr DWORD changeFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

QString systemMessage(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length > 0 && text != nullptr
                          ? QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed()
                          : QStringLiteral("error %1").arg(error);
    if (text != nullptr)
        LocalFree(text);
    return message;
}

QString openFailure(const QString& folder, DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("The folder \"%1\" does not exist").arg(folder);
    case ERROR_DIRECTORY:
        return QStringLiteral("\"%1\" is not a folder").arg(folder);
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Access to the folder \"%1\" is denied").arg(folder);
    default:
        return QStringLiteral("The folder \"%1\" cannot be watched: %2")
            .arg(folder, systemMessage(error));
    }
}

QString readFailure(const QString& folder, DWORD error) {
    switch (error) {
    case ERROR_NOTIFY_ENUM_DIR:
        return QStringLiteral("Changes in the folder \"%1\" were lost: too many happened at once")
            .arg(folder);
    case ERROR_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
        return QStringLiteral("The watched folder \"%1\" can no longer be read: it was deleted or "
                              "access to it was removed")
            .arg(folder);
    default:
        return QStringLiteral("Changes in the folder \"%1\" can no longer be read: %2")
            .arg(folder, systemMessage(error));
    }
}

bool isUnder(const QString& path, const QString& folder) {
    return path.size() > folder.size() && path.startsWith(folder, Qt::CaseInsensitive) &&
           path.at(folder.size()) == QLatin1Char('\\');
}

class Handle {
public:
    explicit Handle(HANDLE handle = nullptr)
        : m_handle(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = nullptr) {
        if (valid())
            CloseHandle(m_handle);
        m_handle = handle;
    }

private:
    HANDLE m_handle;
};

QString finalPath(HANDLE handle) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return {};
        if (length < buffer.size())
            return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(length));
        buffer.resize(static_cast<std::size_t>(length) + 1);
    }
}

using Delivery = std::function<void(std::vector<DirectoryEvent>, std::optional<QString>)>;

// Everything that runs on the watch thread: the directory handle, the overlapped read and the
// files seen changing until they settle. Only that thread touches it; results leave through
// `deliver`, which queues them for the UI thread.
class WatchLoop {
public:
    WatchLoop(QString folder, HANDLE stopEvent, Delivery deliver)
        : m_folder(std::move(folder))
        , m_stopEvent(stopEvent)
        , m_deliver(std::move(deliver)) {}

    void run() {
        m_directory.reset(CreateFileW(wide(m_folder).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        if (!m_directory.valid()) {
            m_deliver({}, openFailure(m_folder, GetLastError()));
            return;
        }
        const DWORD attributes = GetFileAttributesW(wide(m_folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            m_deliver({}, openFailure(m_folder, ERROR_DIRECTORY));
            return;
        }
        m_finalPath = finalPath(m_directory.get());
        Handle readDone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!readDone.valid()) {
            m_deliver({}, openFailure(m_folder, GetLastError()));
            return;
        }
        // The files already there are known (for removals) but not announced: whoever starts
        // watching lists the folder itself.
        learnFiles(m_folder, nullptr);

        // DWORD-aligned, as the change records require; 64 KiB is the most a network share
        // accepts.
        std::vector<DWORD> buffer(64 * 1024 / sizeof(DWORD));
        const auto bufferBytes = static_cast<DWORD>(buffer.size() * sizeof(DWORD));
        for (;;) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = readDone.get();
            ResetEvent(readDone.get());
            if (!ReadDirectoryChangesW(m_directory.get(), buffer.data(), bufferBytes, TRUE,
                                       changeFilter, nullptr, &overlapped, nullptr)) {
                m_deliver({}, readFailure(m_folder, GetLastError()));
                return;
            }
            std::vector<DirectoryEvent> events;
            if (!waitForChanges(overlapped, events))
                return;
            DWORD bytes = 0;
            if (!GetOverlappedResult(m_directory.get(), &overlapped, &bytes, FALSE)) {
                m_deliver(std::move(events), readFailure(m_folder, GetLastError()));
                return;
            }
            if (bytes == 0) {
                // The system's buffer overflowed: what changed is unknown.
                m_deliver(std::move(events), readFailure(m_folder, ERROR_NOTIFY_ENUM_DIR));
                return;
            }
            parse(reinterpret_cast<const std::byte*>(buffer.data()), bytes, events);
            settle(events);
            std::optional<QString> failure = folderFailure();
            const bool failed = failure.has_value();
            if (!events.empty() || failed)
                m_deliver(std::move(events), std::move(failure));
            if (failed)
                return;
        }
    }

private:
    // What a file seen changing is waiting for: its size to hold still across two checks and
    // an exclusive open to succeed.
    struct Candidate {
        qint64 lastSize = -1;
        bool wasKnown = false;
    };

    // Waits for the read to complete, settling candidates and checking the folder meanwhile.
    // False when the watch ends here (stopped, or the folder failed).
    bool waitForChanges(OVERLAPPED& overlapped, std::vector<DirectoryEvent>& events) {
        for (;;) {
            const HANDLE waits[] = {overlapped.hEvent, m_stopEvent};
            const DWORD woke = WaitForMultipleObjects(
                2, waits, FALSE, m_candidates.isEmpty() ? idleCheckIntervalMs : settleIntervalMs);
            if (woke == WAIT_OBJECT_0)
                return true;
            if (woke == WAIT_TIMEOUT) {
                settle(events);
                std::optional<QString> failure = folderFailure();
                if (failure) {
                    cancelRead(overlapped);
                    m_deliver(std::move(events), std::move(failure));
                    return false;
                }
                if (!events.empty())
                    m_deliver(std::exchange(events, {}), std::nullopt);
                continue;
            }
            // Stopped (or the wait itself broke, which only a closed handle causes).
            cancelRead(overlapped);
            return false;
        }
    }

    void cancelRead(OVERLAPPED& overlapped) {
        // The read must be over before its buffer and OVERLAPPED go away.
        CancelIoEx(m_directory.get(), &overlapped);
        DWORD ignored = 0;
        GetOverlappedResult(m_directory.get(), &overlapped, &ignored, TRUE);
    }

    // The folder itself deleted or renamed: neither shows up as a change inside it.
    std::optional<QString> folderFailure() const {
        const QString now = finalPath(m_directory.get());
        if (!m_finalPath.isEmpty() && !now.isEmpty() &&
            now.compare(m_finalPath, Qt::CaseInsensitive) != 0) {
            return QStringLiteral("The watched folder \"%1\" was moved or renamed").arg(m_folder);
        }
        const DWORD attributes = GetFileAttributesW(wide(m_folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            return QStringLiteral("The watched folder \"%1\" was deleted").arg(m_folder);
        return std::nullopt;
    }

    void parse(const std::byte* buffer, DWORD bytes, std::vector<DirectoryEvent>& events) {
        std::size_t at = 0;
        for (;;) {
            if (at + offsetof(FILE_NOTIFY_INFORMATION, FileName) > bytes)
                return;
            FILE_NOTIFY_INFORMATION record{};
            std::memcpy(&record, buffer + at, offsetof(FILE_NOTIFY_INFORMATION, FileName));
            const std::size_t nameAt = at + offsetof(FILE_NOTIFY_INFORMATION, FileName);
            if (nameAt + record.FileNameLength > bytes)
                return;
            std::wstring name(record.FileNameLength / sizeof(wchar_t), L'\0');
            std::memcpy(name.data(), buffer + nameAt, record.FileNameLength);
            handle(record.Action, m_folder + QLatin1Char('\\') + QString::fromStdWString(name),
                   events);
            if (record.NextEntryOffset == 0)
                return;
            at += record.NextEntryOffset;
        }
    }

    void handle(DWORD action, const QString& path, std::vector<DirectoryEvent>& events) {
        switch (action) {
        case FILE_ACTION_ADDED:
        case FILE_ACTION_RENAMED_NEW_NAME:
        case FILE_ACTION_MODIFIED: {
            const DWORD attributes = GetFileAttributesW(wide(path).c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return; // gone again already; its removal follows
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                // A folder that came in whole (moved in) brings its files along unannounced.
                if (action != FILE_ACTION_MODIFIED)
                    learnFiles(path, &events);
                return;
            }
            watchUntilSettled(path);
            return;
        }
        case FILE_ACTION_REMOVED:
        case FILE_ACTION_RENAMED_OLD_NAME:
            forget(path, events);
            return;
        default:
            return;
        }
    }

    void watchUntilSettled(const QString& path) {
        if (!m_candidates.contains(path))
            m_candidates.insert(path,
                                Candidate{.lastSize = -1, .wasKnown = m_known.contains(path)});
    }

    // Every file under `folder`: only learned when `events` is null, else each is watched until
    // it settles and then reported.
    void learnFiles(const QString& folder, std::vector<DirectoryEvent>* events) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = QDir::toNativeSeparators(files.next());
            if (events == nullptr)
                m_known.insert(path);
            else
                watchUntilSettled(path);
        }
    }

    // A file or a whole folder went away: each file known there is removed; one never reported
    // (still being written) leaves without a word.
    void forget(const QString& path, std::vector<DirectoryEvent>& events) {
        m_candidates.remove(path);
        if (m_known.remove(path)) {
            events.push_back({DirectoryChange::removed, path});
            return;
        }
        QStringList gone;
        for (const QString& known : std::as_const(m_known)) {
            if (isUnder(known, path))
                gone.push_back(known);
        }
        gone.sort();
        for (const QString& file : std::as_const(gone)) {
            m_known.remove(file);
            events.push_back({DirectoryChange::removed, file});
        }
        for (auto it = m_candidates.begin(); it != m_candidates.end();)
            it = isUnder(it.key(), path) ? m_candidates.erase(it) : std::next(it);
    }

    void settle(std::vector<DirectoryEvent>& events) {
        for (auto it = m_candidates.begin(); it != m_candidates.end();) {
            const QString& path = it.key();
            WIN32_FILE_ATTRIBUTE_DATA data{};
            if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data) ||
                (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                it = m_candidates.erase(it);
                continue;
            }
            const qint64 size = static_cast<qint64>(
                (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
            if (size != it->lastSize) {
                it->lastSize = size;
                ++it;
                continue;
            }
            // Share mode 0: this open fails for as long as any writer holds the file.
            Handle file(CreateFileW(wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file.valid()) {
                const DWORD error = GetLastError();
                if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
                    ++it;
                    continue;
                }
                if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                    qCWarning(lcPlatform).noquote()
                        << "A changed file cannot be opened and is not reported:" << path
                        << systemMessage(error);
                }
                it = m_candidates.erase(it);
                continue;
            }
            events.push_back(
                {it->wasKnown ? DirectoryChange::modified : DirectoryChange::added, path});
            m_known.insert(path);
            it = m_candidates.erase(it);
        }
    }

    const QString m_folder;
    const HANDLE m_stopEvent;
    const Delivery m_deliver;
    Handle m_directory;
    QString m_finalPath;
    // Files that are there and finished: present at the start or reported since.
    QSet<QString> m_known;
    QHash<QString, Candidate> m_candidates;
};

class ReadDirectoryChangesWatcher final : public QObject, public DirectoryWatcher {
public:
    ReadDirectoryChangesWatcher(QString folder, Handlers handlers)
        : m_folder(std::move(folder))
        , m_handlers(std::move(handlers))
        , m_stopEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        if (!m_stopEvent.valid()) {
            const QString reason = openFailure(m_folder, GetLastError());
            QMetaObject::invokeMethod(
                this, [this, reason] { deliver({}, reason); }, Qt::QueuedConnection);
            return;
        }
        // Results are queued to this object on the UI thread; the thread is joined before this
        // object goes, and what it queued goes with it.
        m_loop = std::make_unique<WatchLoop>(
            m_folder, m_stopEvent.get(),
            [this](std::vector<DirectoryEvent> events, std::optional<QString> failure) {
                QMetaObject::invokeMethod(
                    this,
                    [this, events = std::move(events), failure = std::move(failure)]() mutable {
                        deliver(std::move(events), std::move(failure));
                    },
                    Qt::QueuedConnection);
            });
        m_thread = std::thread([loop = m_loop.get()] { loop->run(); });
    }

    ~ReadDirectoryChangesWatcher() override { stop(); }
    ReadDirectoryChangesWatcher(const ReadDirectoryChangesWatcher&) = delete;
    ReadDirectoryChangesWatcher& operator=(const ReadDirectoryChangesWatcher&) = delete;

    const QString& folder() const override { return m_folder; }

    void stop() override {
        *m_stopped = true;
        if (m_thread.joinable()) {
            SetEvent(m_stopEvent.get());
            m_thread.join();
        }
        m_loop.reset();
    }

private:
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

    const QString m_folder;
    Handlers m_handlers;
    std::shared_ptr<bool> m_stopped = std::make_shared<bool>(false);
    Handle m_stopEvent;
    std::unique_ptr<WatchLoop> m_loop;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<DirectoryWatcher> createDirectoryWatcher(const QString& folder,
                                                         DirectoryWatcher::Handlers handlers) {
    return std::make_unique<ReadDirectoryChangesWatcher>(
        QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())),
        std::move(handlers));
}

} // namespace zorvek
