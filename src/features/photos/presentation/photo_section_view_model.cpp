#include "features/photos/presentation/photo_section_view_model.h"

#include "features/photos/presentation/displayed_photos.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QDebug>

#include <algorithm>
#include <exception>

namespace zorvek {

namespace {

// Removes each photo from the tab, one after the other, then drops the upload tasks of those
// that went. Holds the controllers itself: the section may close while it runs. A photo whose
// removal fails stays in the list and keeps its task.
Task<void> removePhotos(std::shared_ptr<WatcherController> watcher,
                        std::shared_ptr<UploaderController> uploader, QStringList paths) {
    QStringList removed;
    for (const QString& path : paths) {
        try {
            auto removal = watcher->removeFile(path);
            co_await std::move(removal);
            removed.append(path);
        } catch (const std::exception& error) {
            qWarning().noquote() << "[MainSection] delete failed:" << error.what();
        }
    }
    uploader->removeTasks(removed);
}

} // namespace

PhotoSectionViewModel::PhotoSectionViewModel(AppContainer& container, const QString& tabId,
                                             QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_tabId(tabId)
    , m_watcher(container.watcher(tabId))
    , m_uploader(container.uploader(tabId))
    , m_uploads([uploader = m_uploader] { uploader->retryAllFailed(); })
    , m_viewMode(viewModeText(ViewMode::list)) {
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &PhotoSectionViewModel::refresh);
    connect(m_watcher.get(), &WatcherController::stateChanged, this,
            &PhotoSectionViewModel::scheduleRefresh);
    connect(m_uploader.get(), &UploaderController::stateChanged, this,
            &PhotoSectionViewModel::scheduleRefresh);
    connect(&container.workspaceController(), &WorkspaceController::stateChanged, this,
            &PhotoSectionViewModel::onWorkspaceChanged);
    refresh();
    onWorkspaceChanged();
}

PhotoSectionViewModel::~PhotoSectionViewModel() = default;

void PhotoSectionViewModel::toggle(const QString& path, bool selected) {
    const bool changed = selected ? m_selection.add(path) : m_selection.remove(path);
    setSelection(changed, {path});
}

void PhotoSectionViewModel::handleSelectAll(bool all) {
    const bool changed = all ? m_selection.addAll(m_photos.paths()) : m_selection.clear();
    setSelection(changed, {});
}

void PhotoSectionViewModel::deleteSelection() {
    const QStringList paths = m_selection.paths();
    if (paths.isEmpty())
        return;
    setSelection(m_selection.clear(), paths);
    removePhotos(m_watcher, m_uploader, paths);
}

void PhotoSectionViewModel::retry(const QString& path) {
    m_uploader->retry(path);
}

void PhotoSectionViewModel::setViewMode(const QString& mode) {
    // The stored text is only ever "grid" or "list".
    const QString text = viewModeText(viewModeFromText(mode));
    // Not awaited: the workspace patches the tab once the row is written, and the mode shown
    // follows from that. A failed write leaves the old mode on show.
    m_container.workspaceController().updateTabViewMode(m_tabId, text);
}

void PhotoSectionViewModel::openChangePlanPage() {
    const QString base = m_container.settings().service.webDashboardUrl.toString();
    m_container.browser().open(base + QStringLiteral("/change-plan"));
}

void PhotoSectionViewModel::scheduleRefresh() {
    if (m_refreshTimer.isActive())
        return;
    const qint64 wait = refreshIntervalMs - m_sinceRefresh.elapsed();
    m_refreshTimer.start(static_cast<int>(std::clamp<qint64>(wait, 0, refreshIntervalMs)));
}

void PhotoSectionViewModel::refresh() {
    m_sinceRefresh.start();
    const WatcherController::State& watched = m_watcher->state();
    const WatcherState* state = watched.value();
    const bool loading = state == nullptr && watched.isLoading();
    const bool watching = state != nullptr && state->isWatching;
    const QList<DetectedFile> files = state != nullptr ? state->files : QList<DetectedFile>();
    const UploadQueueState& queue = m_uploader->state();
    const int countBefore = m_photos.count();
    if (!files.isSharedWith(m_files)) {
        m_files = files;
        m_tasks = queue.tasks;
        foldIn(m_photos.setPhotos(displayedPhotos(m_files, m_tasks)));
    } else if (!queue.tasks.isSharedWith(m_tasks)) {
        foldInTasks(queue.tasks);
    }
    m_uploads.setQueue(queue);
    if (loading != m_loading || watching != m_isWatching || countBefore != m_photos.count()) {
        m_loading = loading;
        m_isWatching = watching;
        emit changed();
    }
}

void PhotoSectionViewModel::foldIn(const QSet<QString>& gone) {
    if (m_selection.removeAll(gone))
        emit selectionChanged();
}

void PhotoSectionViewModel::foldInTasks(const QList<UploadTask>& tasks) {
    // A progress tick or a status change replaces tasks in place: then only those tasks' rows
    // are touched. Tasks added, removed or reordered change which photos have one, and the
    // whole list is derived again.
    const bool samePlaces =
        tasks.size() == m_tasks.size() &&
        std::equal(tasks.cbegin(), tasks.cend(), m_tasks.cbegin(),
                   [](const UploadTask& a, const UploadTask& b) { return a.id == b.id; });
    if (!samePlaces) {
        m_tasks = tasks;
        foldIn(m_photos.setPhotos(displayedPhotos(m_files, m_tasks)));
        return;
    }
    QList<UploadTask> changed;
    for (qsizetype i = 0; i < tasks.size(); ++i)
        if (!(tasks[i] == m_tasks[i]))
            changed.append(tasks[i]);
    m_tasks = tasks;
    m_photos.applyTasks(changed);
}

void PhotoSectionViewModel::onWorkspaceChanged() {
    const WorkspaceState* workspace = m_container.workspaceController().state().value();
    if (workspace == nullptr)
        return;
    for (const TabModel& tab : workspace->tabs) {
        if (tab.tabId != m_tabId)
            continue;
        const QString mode = viewModeText(tab.mode());
        if (mode != m_viewMode) {
            m_viewMode = mode;
            emit viewModeChanged();
        }
        return;
    }
}

void PhotoSectionViewModel::setSelection(bool changed, const QStringList& paths) {
    if (!changed)
        return;
    m_photos.selectionChanged(paths);
    emit selectionChanged();
}

} // namespace zorvek
