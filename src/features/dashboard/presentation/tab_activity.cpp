/*
 * Keeps one tab's status dot in step with its watcher and upload queue. Each controller's
 * stateChanged reruns recompute, which derives the dot through TabListModel::computeDot and emits
 * changed only when the dot differs.
 */
#include "features/dashboard/presentation/tab_activity.h"

#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"

namespace zorvek {

TabActivity::TabActivity(std::shared_ptr<WatcherController> watcher,
                         std::shared_ptr<UploaderController> uploader, QObject* parent)
    : QObject(parent)
    , m_watcher(std::move(watcher))
    , m_uploader(std::move(uploader)) {
    connect(m_watcher.get(), &WatcherController::stateChanged, this, &TabActivity::recompute);
    connect(m_uploader.get(), &UploaderController::stateChanged, this, &TabActivity::recompute);
    // Takes the dot from the states as they stand, so it is right before either controller
    // changes.
    recompute();
}

TabActivity::~TabActivity() = default;

void TabActivity::recompute() {
    const WatcherState* watcher = m_watcher->state().value();
    const TabListModel::Dot dot =
        TabListModel::computeDot(watcher && watcher->isWatching, m_uploader->state().tasks);
    if (dot == m_dot)
        return;
    m_dot = dot;
    emit changed();
}

} // namespace zorvek
