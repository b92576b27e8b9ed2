#include "cli/cli_upload_commands.h"

#include "cli/cli_exit_code.h"
#include "cli/cli_failure.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_output.h"
#include "cli/cli_request.h"
#include "cli/cli_session.h"
#include "core/async/completer.h"
#include "core/async/timer_awaiter.h"
#include "features/app_container/app_container.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// A waiting command redraws its progress at most this often, however fast the queue changes.
constexpr std::chrono::milliseconds redrawInterval{100};
// How long it waits without any change of the queue before it looks again anyway: an interrupt
// only sets a flag, and the progress line's speed and time left age.
constexpr std::chrono::milliseconds idleLook{1000};

QString sentence(const QString& text) {
    static const QString prefix = u"Exception: "_s;
    return text.startsWith(prefix) ? text.sliced(prefix.size()) : text;
}

// The tab's two controllers once the watcher has read the tab back from the store.
struct RestoredTab {
    CliSession::FoundTab found;
    std::shared_ptr<WatcherController> watcher;
    std::shared_ptr<UploaderController> uploader;

    const WatcherState& state() const { return *watcher->state().value(); }
};

Task<RestoredTab> restoreTab(CliSession& session, QString reference) {
    auto find = session.findTab(reference);
    CliSession::FoundTab found = co_await std::move(find);
    AppContainer& container = session.container();
    const QString tabId = found.tab.tabId;
    RestoredTab tab{.found = std::move(found),
                    .watcher = container.watcher(tabId),
                    .uploader = container.uploader(tabId)};
    auto restored = tab.watcher->whenRestored();
    co_await std::move(restored);
    if (const AsyncError* error = tab.watcher->state().error())
        throw CliFailure(CliExitCode::failed,
                         u"The photos of tab %1 could not be read from the local store: %2"_s
                             .arg(tab.found.position)
                             .arg(sentence(error->message)));
    if (tab.watcher->state().value() == nullptr)
        throw CliFailure(CliExitCode::failed, u"The photos of tab %1 could not be read from the "
                                              "local store."_s.arg(tab.found.position));
    co_return tab;
}

// An upload needs the album's id and section from the tab's row; without them every photo
// would fail the same way, so the command refuses to start.
void requireAlbum(const RestoredTab& tab) {
    const TabModel& model = tab.found.tab;
    if (model.eventTarget.value_or(QString()).isEmpty())
        throw CliFailure(CliExitCode::usage,
                         u"Tab %1 has no album yet. Choose one with \"zorvek-uploader-cli tab "
                         "album %1 --album ID --section ID\"."_s.arg(tab.found.position));
}

// The absolute, cleaned form of a path from the command line, which must exist.
QString existingPath(const QString& argument) {
    const QFileInfo info(argument);
    if (!info.exists())
        throw CliFailure(CliExitCode::usage,
                         u"%1 does not exist; nothing was added."_s.arg(argument));
    return QDir::toNativeSeparators(QDir::cleanPath(info.absoluteFilePath()));
}

QString duration(qint64 seconds) {
    if (seconds >= 3600)
        return u"%1:%2:%3"_s.arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
            .arg(seconds % 60, 2, 10, QChar(u'0'));
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
}

// Follows one tab's queue while it runs: what it shows on the way and what it says at the end.
class QueueReport {
public:
    QueueReport(CliOutput& output, const RestoredTab& tab)
        : m_output(output)
        , m_position(tab.found.position)
        , m_label(u"Tab %1"_s.arg(tab.found.position)) {
        m_clock.start();
        // What stood before the run (failures restored from the store) is not news.
        for (const UploadTask& task : tab.uploader->state().tasks)
            m_reported.insert(task.id, task.status);
    }

    // Shows what changed since the last call.
    void update(const UploadQueueState& state) {
        if (m_output.isTerminal()) {
            m_output.progress({progressLine(state)});
            return;
        }
        for (const UploadTask& task : state.tasks) {
            if (task.status != UploadStatus::done && task.status != UploadStatus::failed)
                continue;
            const auto seen = m_reported.constFind(task.id);
            if (seen != m_reported.cend() && *seen == task.status)
                continue;
            m_reported.insert(task.id, task.status);
            if (task.status == UploadStatus::done)
                m_output.line(u"uploaded %1"_s.arg(task.file.path));
            else
                m_output.line(u"failed %1: %2"_s.arg(
                    task.file.path, sentence(task.error.value_or(u"Unknown error"_s))));
        }
    }

    // The closing summary; `setAside` photos were taken off the queue unsent (an interrupt), so
    // they still wait. Returns the exit code.
    int finish(const UploadQueueState& state, bool storageStop, qsizetype setAside) {
        update(state);
        m_output.endProgress();
        qsizetype done = 0;
        qsizetype waiting = setAside;
        QList<const UploadTask*> failed;
        for (const UploadTask& task : state.tasks) {
            if (task.status == UploadStatus::done)
                ++done;
            else if (task.status == UploadStatus::failed)
                failed.append(&task);
            else
                ++waiting;
        }
        m_output.line(u"%1: %2 uploaded, %3 failed, %4 waiting."_s.arg(m_label)
                          .arg(done)
                          .arg(failed.size())
                          .arg(waiting));
        if (storageStop)
            m_output.error(u"The account's storage is full: the upload stopped with %1 photo(s) "
                           "waiting. Free some space, then start the tab again."_s.arg(waiting));
        if (!failed.isEmpty()) {
            m_output.line(u"Failed photos:"_s);
            for (const UploadTask* task : failed)
                m_output.line(u"  %1: %2"_s.arg(
                    task->file.path, sentence(task->error.value_or(u"Unknown error"_s))));
            m_output.line(u"\"zorvek-uploader-cli retry %1\" sends them again."_s.arg(m_position));
        }
        return failed.isEmpty() && !storageStop ? CliExitCode::success : CliExitCode::failed;
    }

private:
    qint64 sizeOf(const QString& path) {
        const auto known = m_sizes.constFind(path);
        if (known != m_sizes.cend())
            return *known;
        const qint64 size = QFileInfo(path).size();
        m_sizes.insert(path, size);
        return size;
    }

    // "Tab 1: 3/5 photos, 1 failed, 12.4 MiB of 40.2 MiB sent, 2.1 MiB/s, about 0:13 left"
    QString progressLine(const UploadQueueState& state) {
        qsizetype done = 0;
        qsizetype failed = 0;
        qint64 sent = 0;
        qint64 total = 0;
        for (const UploadTask& task : state.tasks) {
            if (task.status == UploadStatus::failed) {
                ++failed;
                continue;
            }
            const qint64 size = sizeOf(task.file.path);
            total += size;
            if (task.status == UploadStatus::done) {
                ++done;
                sent += size;
            } else if (task.status == UploadStatus::uploading) {
                sent += static_cast<qint64>(static_cast<double>(size) * task.progress);
            }
        }
        const QLocale locale;
        QString line =
            u"%1: %2/%3 photos, %4 failed, %5 of %6 sent"_s.arg(m_label)
                .arg(done)
                .arg(state.tasks.size())
                .arg(failed)
                .arg(locale.formattedDataSize(sent, 1), locale.formattedDataSize(total, 1));
        const double seconds = static_cast<double>(m_clock.elapsed()) / 1000.0;
        if (sent > 0 && seconds >= 1.0) {
            const double speed = static_cast<double>(sent) / seconds;
            line += u", %1/s"_s.arg(locale.formattedDataSize(static_cast<qint64>(speed), 1));
            if (total > sent)
                line += u", about %1 left"_s.arg(
                    duration(static_cast<qint64>(static_cast<double>(total - sent) / speed)));
        }
        return line;
    }

    CliOutput& m_output;
    qsizetype m_position;
    QString m_label;
    QElapsedTimer m_clock;
    QHash<QString, UploadStatus> m_reported;
    QHash<QString, qint64> m_sizes;
};

// Completes at the queue's next state change, or after `limit` at the latest.
Task<void> nextChange(UploaderController& uploader, std::chrono::milliseconds limit) {
    Completer<void> changed;
    // Disconnects both when this frame ends.
    QObject context;
    QObject::connect(&uploader, &UploaderController::stateChanged, &context,
                     [changed]() mutable { changed.complete(); });
    QTimer::singleShot(limit, &context, [changed]() mutable { changed.complete(); });
    co_await changed.wait();
}

QStringList pathsOf(const QList<UploadTask>& tasks) {
    QStringList paths;
    for (const UploadTask& task : tasks)
        paths.append(task.file.path);
    return paths;
}

// Waits while the tab's queue runs and reports on it. Without `follow` it ends once nothing waits
// or uploads; with it, at the first SIGINT or SIGTERM: the folder is no longer watched, the
// waiting photos stay pending in the store for the next start, and the uploads already running
// finish and record their outcome. A full storage allowance ends it either way.
Task<int> runQueue(CliSession& session, RestoredTab tab, CliInterrupt& interrupt, bool follow,
                   bool watching) {
    QueueReport report(session.output(), tab);
    UploaderController& uploader = *tab.uploader;
    bool stopping = false;
    bool storageStop = false;
    qsizetype setAside = 0;
    QElapsedTimer sinceRedraw;
    for (;;) {
        sinceRedraw.start();
        const UploadQueueState& state = uploader.state();
        report.update(state);
        const bool running = !state.active().isEmpty();
        if (interrupt.requested() && !stopping) {
            stopping = true;
            // A second interrupt ends the process at once; the photos it cuts off were never
            // recorded as uploaded, so the next start sends them again.
            interrupt.release();
            if (watching) {
                auto stop = tab.watcher->stopWatching();
                co_await std::move(stop);
                watching = false;
            }
            const QStringList waiting = pathsOf(uploader.state().pending());
            setAside = waiting.size();
            uploader.removeTasks(waiting);
            if (running)
                session.output().error(
                    u"Stopping: waiting for %1 running upload(s) to finish (Ctrl-C again quits "
                    "at once)."_s.arg(uploader.state().active().size()));
            continue;
        }
        if (stopping && !running)
            break;
        if (state.storageFull && !state.pending().isEmpty() && !running) {
            storageStop = true;
            break;
        }
        if (!follow && !running && state.pending().isEmpty())
            break;
        auto change = nextChange(uploader, idleLook);
        co_await std::move(change);
        const qint64 left = qint64{redrawInterval.count()} - sinceRedraw.elapsed();
        if (left > 0)
            co_await delay(static_cast<int>(left));
    }
    if (watching) {
        auto stop = tab.watcher->stopWatching();
        co_await std::move(stop);
    }
    co_return report.finish(uploader.state(), storageStop, setAside);
}

} // namespace

Task<int> CliUploadCommands::tabFolder(CliSession& session, const CliRequest& request) {
    const QString folder = existingPath(request.arguments.at(1));
    if (!QFileInfo(folder).isDir())
        throw CliFailure(CliExitCode::usage, u"%1 is not a folder."_s.arg(folder));
    auto restore = restoreTab(session, request.arguments.first());
    const RestoredTab tab = co_await std::move(restore);

    auto setting = tab.watcher->setWatchedFolder(folder);
    co_await std::move(setting);

    const WatcherState& state = tab.state();
    if (state.error)
        throw CliFailure(CliExitCode::failed, *state.error);
    if (state.watchedFolder != folder)
        throw CliFailure(CliExitCode::failed,
                         u"The watch folder of tab %1 could not be set."_s.arg(tab.found.position));
    session.output().line(u"Tab %1 watches %2; it has %3 photo(s)."_s.arg(tab.found.position)
                              .arg(folder)
                              .arg(state.files.size()));
    co_return CliExitCode::success;
}

Task<int> CliUploadCommands::add(CliSession& session, const CliRequest& request) {
    QStringList paths;
    for (const QString& argument : request.arguments.sliced(1))
        paths.append(existingPath(argument));
    auto restore = restoreTab(session, request.arguments.first());
    const RestoredTab tab = co_await std::move(restore);
    const qsizetype before = tab.state().files.size();
    auto adding = tab.watcher->addDroppedFiles(paths);
    co_await std::move(adding);
    const qsizetype after = tab.state().files.size();
    session.output().line(u"Tab %1 has %2 photo(s); %3 added."_s.arg(tab.found.position)
                              .arg(after)
                              .arg(after - before));
    co_return CliExitCode::success;
}

Task<int> CliUploadCommands::start(CliSession& session, const CliRequest& request) {
    // From the start: the first uploads may begin before startWatching() returns.
    CliInterrupt interrupt;
    auto restore = restoreTab(session, request.arguments.first());
    RestoredTab tab = co_await std::move(restore);
    requireAlbum(tab);
    auto starting = tab.watcher->startWatching();
    co_await std::move(starting);
    const WatcherState& state = tab.state();
    if (!state.isWatching)
        throw CliFailure(CliExitCode::failed,
                         u"Tab %1 could not be started: %2"_s.arg(tab.found.position)
                             .arg(state.error.value_or(u"the watch folder could not be read."_s)));
    auto run = runQueue(session, std::move(tab), interrupt, request.has(u"follow"_s), true);
    co_return co_await std::move(run);
}

Task<int> CliUploadCommands::retry(CliSession& session, const CliRequest& request) {
    CliInterrupt interrupt;
    auto restore = restoreTab(session, request.arguments.first());
    RestoredTab tab = co_await std::move(restore);
    requireAlbum(tab);
    const qsizetype failed = [&] {
        qsizetype count = 0;
        for (const UploadTask& task : tab.uploader->state().tasks)
            count += task.status == UploadStatus::failed ? 1 : 0;
        return count;
    }();
    if (failed == 0) {
        session.output().line(u"Tab %1 has no failed photos."_s.arg(tab.found.position));
        co_return CliExitCode::success;
    }
    tab.uploader->retryAllFailed();
    auto run = runQueue(session, std::move(tab), interrupt, false, false);
    co_return co_await std::move(run);
}

} // namespace zorvek
