#include "features/photos/presentation/photo_section_view_model.h"

#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/workspace/controller/workspace_controller.h"

namespace zorvek {

PhotoSectionViewModel::PhotoSectionViewModel(AppContainer& container, const QString& tabId,
                                             QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_tabId(tabId)
    , m_watcher(container.watcher(tabId))
    , m_uploader(container.uploader(tabId))
    , m_viewMode(viewModeText(ViewMode::list)) {
    connect(m_watcher.get(), &WatcherController::stateChanged, this,
            &PhotoSectionViewModel::watcherChanged);
    connect(&container.workspaceController(), &WorkspaceController::stateChanged, this,
            &PhotoSectionViewModel::onWorkspaceChanged);
    onWorkspaceChanged();
}

PhotoSectionViewModel::~PhotoSectionViewModel() = default;

bool PhotoSectionViewModel::loading() const {
    return m_watcher->state().isLoading() && m_watcher->state().value() == nullptr;
}

bool PhotoSectionViewModel::isWatching() const {
    const WatcherState* state = m_watcher->state().value();
    return state != nullptr && state->isWatching;
}

int PhotoSectionViewModel::totalCount() const {
    const WatcherState* state = m_watcher->state().value();
    return state == nullptr ? 0 : static_cast<int>(state->files.size());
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

} // namespace zorvek
