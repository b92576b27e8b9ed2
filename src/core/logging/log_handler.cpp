/*
 * Owns the process-wide Qt message handler and its sinks. installLogging stores the options, opens
 * a RotatingLogFile and installs handleMessage once; shutdownLogging restores the earlier handler.
 * Each message is redacted, then stamped and formatted under the mutex of a shared HandlerState,
 * and written to stderr and to the file. A thread-local busy flag sends messages raised while that
 * thread holds the lock straight to stderr.
 */
#include "core/logging/log_handler.h"

#include "core/logging/log.h"
#include "core/logging/log_redactor.h"
#include "core/logging/rotating_log_file.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace zorvek {

namespace {

struct HandlerState {
    QMutex mutex;
    LogOptions options;
    std::unique_ptr<RotatingLogFile> file;
    bool installed = false;
    QtMessageHandler previous = nullptr;
};

HandlerState& state() {
    // Never destroyed: Qt may log from its own static destructors after main() returns.
    static HandlerState* const instance = new HandlerState;
    return *instance;
}

// Set while this thread writes a line or reconfigures the sinks. A message raised meanwhile
// (a warning from the file layer, say) must not wait for the lock this thread already holds.
thread_local bool busy = false;

class BusyScope {
public:
    BusyScope() { busy = true; }
    ~BusyScope() { busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// Critical messages print as SEVERE to match LogLevel::severe. A type outside the switch falls
// back to INFO.
QByteArrayView levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "SEVERE";
    case QtFatalMsg:
        return "FATAL";
    }
    return "INFO";
}

void writeStderr(QByteArrayView bytes) {
    std::fwrite(bytes.data(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// The sinks' own trouble goes straight to stderr: there is nowhere else to say it.
void reportFileFailure(const QString& path, const QString& error) {
    const QString line = QStringLiteral("The log file %1 cannot be written (%2); logging continues "
                                        "on the console only.")
                             .arg(QDir::toNativeSeparators(path), error);
    writeStderr(redact(line).toUtf8() + '\n');
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Redacted before the busy check, so even a message that bypasses the lock reaches stderr
    // redacted.
    const QByteArray text = redact(message).toUtf8();
    // A message raised on a thread already inside the handler or a reconfiguration writes only to
    // stderr, unformatted, because the mutex is already held.
    if (busy) {
        writeStderr(text + '\n');
        return;
    }
    const BusyScope scope;

    const char* category = context.category ? context.category : "default";
    const bool console = category == consoleCategory().categoryName();
    QByteArrayView name(category);
    // Seven is the length of "zorvek.". For example, "zorvek.ApiService" prints as "ApiService",
    // while a Qt category such as "qt.network" keeps its full name.
    if (name.startsWith("zorvek."))
        name = name.sliced(7);

    HandlerState& s = state();
    QMutexLocker locker(&s.mutex);
    // Stamped under the lock, so the file's lines are in time order.
    QByteArray record = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1();
    record.reserve(record.size() + name.size() + text.size() + 16);
    record.append(' ').append(levelName(type)).append(' ');
    if (!console)
        record.append(name).append(": ");
    record.append(text).append('\n');

    if (s.options.writeConsole)
        writeStderr(console ? text + '\n' : record);
    if (s.file) {
        QString error;
        // After the first failed write the file is reported and dropped. Later lines go to stderr
        // only until installLogging opens a file again. The report writes to stderr directly, so
        // it does not re-enter the handler.
        if (!s.file->write(record, &error)) {
            reportFileFailure(s.file->path(), error);
            s.file.reset();
        }
    }
}

} // namespace

QString defaultLogFilePath() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Empty when Qt knows no writable data folder. installLogging then reports that no file is
    // available.
    if (data.isEmpty())
        return {};
    return data + QStringLiteral("/logs/zorvek-uploader.log");
}

bool installLogging(const LogOptions& options) {
    // Resolved before taking the lock: QStandardPaths may itself warn.
    const QString path = options.filePath.isEmpty() ? defaultLogFilePath() : options.filePath;

    HandlerState& s = state();
    // Marks this thread, so a Qt warning raised while reconfiguring (opening the file, say) goes
    // to stderr instead of waiting on the mutex taken here.
    const BusyScope scope;
    QMutexLocker locker(&s.mutex);
    s.options = options;
    // The old handle is closed before a new one opens, possibly on the same path.
    s.file.reset();
    if (options.writeFile) {
        auto file =
            std::make_unique<RotatingLogFile>(path, options.maxFileBytes, options.keptFiles);
        QString error;
        if (path.isEmpty())
            reportFileFailure(QStringLiteral("(none)"), QStringLiteral("no folder for application "
                                                                       "data is known"));
        else if (file->open(&error))
            s.file = std::move(file);
        else
            reportFileFailure(path, error);
    }
    // Installing only on the first call keeps previous pointing at the handler from before logging
    // was set up, rather than at handleMessage itself.
    if (!s.installed) {
        s.previous = qInstallMessageHandler(handleMessage);
        s.installed = true;
    }
    // Also false when writeFile is off.
    return s.file != nullptr;
}

void shutdownLogging() {
    HandlerState& s = state();
    const BusyScope scope;
    QMutexLocker locker(&s.mutex);
    if (s.installed) {
        // From here on messages go to the earlier handler. A null previous reinstates Qt's default
        // handler.
        qInstallMessageHandler(s.previous);
        s.installed = false;
        s.previous = nullptr;
    }
    s.file.reset();
}

} // namespace zorvek
