/*
 * Drives one tab's album panel. It copies the workspace tab's album and section, and the tab
 * watcher's folder and running flag, into cached properties, and re-reads them whenever either
 * controller publishes. Button presses go to the watcher or to the workspace as detached tasks.
 * The album changes run as coroutines that take the controllers they need before their first
 * suspension, so they can finish after the panel is gone.
 */
#include "features/dashboard/presentation/album_panel_view_model.h"

#include "core/utils/file_utils.h"
#include "features/events/data/events_sections_repository.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QStringList>

#include <utility>

namespace zorvek {

namespace {

// Linear search over the current tabs. It returns nullptr both while the workspace has no value
// and after the tab has been closed, and _refresh turns either case into empty fields.
const TabModel* findTab(const WorkspaceController::State& state, const QString& tabId) {
    const WorkspaceState* workspace = state.value();
    if (!workspace)
        return nullptr;
    for (const TabModel& tab : workspace->tabs) {
        if (tab.tabId == tabId)
            return &tab;
    }
    return nullptr;
}

} // namespace

AlbumPanelViewModel::AlbumPanelViewModel(AppContainer& container, const QString& tabId,
                                         QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_tabId(tabId)
    , m_watcher(container.watcher(tabId))
    , m_albumPicker(new AlbumPickerLauncher(container.eventsSectionsRepository(), this)) {
    connect(&m_container.workspaceController(), &WorkspaceController::stateChanged, this,
            &AlbumPanelViewModel::_refresh);
    connect(m_watcher.get(), &WatcherController::stateChanged, this,
            &AlbumPanelViewModel::_refresh);
    // Reads the state once so that the properties hold real values before any publication arrives.
    _refresh();
}

AlbumPanelViewModel::~AlbumPanelViewModel() = default;

QString AlbumPanelViewModel::joinAlbumLabel(const QString& albumName, const QString& sectionName) {
    QStringList parts;
    if (!albumName.isEmpty())
        parts << albumName;
    if (!sectionName.isEmpty())
        parts << sectionName;
    return parts.join(QStringLiteral(" \u2013 "));
}

QString AlbumPanelViewModel::watchFolderText() const {
    return hasWatchedFolder() ? FileUtils::truncatePath(m_watchedFolder) : QStringLiteral("Select");
}

void AlbumPanelViewModel::openAlbumPicker() {
    // A click while the picker is already up is ignored rather than stacking a second picker.
    if (!m_albumPicker->isShowing())
        _openAlbumPicker().detach();
}

void AlbumPanelViewModel::clearAlbum() {
    // The watching flag is read at click time, so whether to stop first is decided now, not after
    // any later await.
    _clearAlbum(m_isWatching).detach();
}

void AlbumPanelViewModel::pickFiles() {
    m_watcher->pickFiles().detach();
}

void AlbumPanelViewModel::selectFolder() {
    m_watcher->selectFolder().detach();
}

void AlbumPanelViewModel::clearWatchedFolder() {
    m_watcher->clearWatchedFolder().detach();
}

void AlbumPanelViewModel::startOrStop() {
    if (m_isWatching)
        m_watcher->stopWatching().detach();
    else
        m_watcher->startWatching().detach();
}

// The tab's row takes the album and section first (which relabels the tab), then the album's
// id, and only then is the watcher told, so that it re-derives the photos against a row that
// already holds the new album.
Task<void> AlbumPanelViewModel::_openAlbumPicker() {
    // These copies are taken before the first co_await. The workspace belongs to the container,
    // the watcher is shared and the tab id is held by value, so the steps after the picker touch
    // nothing of `this`.
    auto life = m_lifetime.flag();
    WorkspaceController& workspace = m_container.workspaceController();
    std::shared_ptr<WatcherController> watcher = m_watcher;
    const QString tabId = m_tabId;
    const std::optional<AlbumSelection> chosen = co_await m_albumPicker->show(m_sectionId);
    // A cancelled picker gives nullopt. A panel closed while the picker was up stops here, before
    // the tab is changed.
    if (!chosen || life->disposed())
        co_return;
    co_await workspace.updateTabAlbum(tabId, chosen->albumName, chosen->section.id,
                                      chosen->section.name);
    co_await workspace.updateTabEventTarget(tabId, chosen->eventId);
    co_await watcher->switchAlbum(chosen->eventId);
}

// The watcher stops before the album goes, so no photo is queued for an album the tab no longer
// has; the photos keep their statuses, as nothing is re-derived for "no album".
Task<void> AlbumPanelViewModel::_clearAlbum(bool stopFirst) {
    std::shared_ptr<WatcherController> watcher = m_watcher;
    WorkspaceController& workspace = m_container.workspaceController();
    const QString tabId = m_tabId;
    if (stopFirst)
        co_await watcher->stopWatching();
    co_await workspace.updateTabAlbum(tabId, QString(), QString(), QString());
    co_await workspace.updateTabEventTarget(tabId, QString());
}

void AlbumPanelViewModel::_refresh() {
    const TabModel* tab = findTab(m_container.workspaceController().state(), m_tabId);
    const WatcherState* watcher = m_watcher->state().value();
    // A missing tab and an unset optional both become empty strings, so hasAlbum and
    // hasWatchedFolder read false.
    QString sectionId = tab ? tab->sectionId.value_or(QString()) : QString();
    QString albumLabel = tab ? joinAlbumLabel(tab->albumName.value_or(QString()),
                                              tab->sectionName.value_or(QString()))
                             : QString();
    QString watchedFolder = watcher ? watcher->watchedFolder.value_or(QString()) : QString();
    const bool isWatching = watcher && watcher->isWatching;
    // The watcher publishes for every photo and thumbnail; the panel changes far less often.
    if (sectionId == m_sectionId && albumLabel == m_albumLabel &&
        watchedFolder == m_watchedFolder && isWatching == m_isWatching)
        return;
    // Reached only on a real difference. All four fields are replaced together and one changed
    // signal covers every property.
    m_sectionId = std::move(sectionId);
    m_albumLabel = std::move(albumLabel);
    m_watchedFolder = std::move(watchedFolder);
    m_isWatching = isWatching;
    emit changed();
}

} // namespace zorvek
