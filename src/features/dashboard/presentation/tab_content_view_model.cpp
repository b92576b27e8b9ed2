/*
 * Feeds the banner and storage warning of the tab on show from that tab's watcher and uploader,
 * fetched from the container by tab id and held for this object's life. Watcher changes update
 * errorText at once; uploader changes are edge-detected into storageFullRaised.
 */
#include "features/dashboard/presentation/tab_content_view_model.h"

#include "features/uploader/controller/uploader_controller.h"
#include "features/watcher/controller/watcher_controller.h"

namespace zorvek {

TabContentViewModel::TabContentViewModel(AppContainer& container, const QString& tabId,
                                         QObject* parent)
    : QObject(parent)
    , m_tabId(tabId)
    , m_watcher(container.watcher(tabId))
    , m_uploader(container.uploader(tabId)) {
    connect(m_watcher.get(), &WatcherController::stateChanged, this,
            &TabContentViewModel::onWatcherStateChanged);
    connect(m_uploader.get(), &UploaderController::stateChanged, this,
            &TabContentViewModel::onUploaderStateChanged);
    onWatcherStateChanged();
    QMetaObject::invokeMethod(this, &TabContentViewModel::onUploaderStateChanged,
                              Qt::QueuedConnection);
}

TabContentViewModel::~TabContentViewModel() = default;

void TabContentViewModel::clearError() {
    m_watcher->clearError();
}

void TabContentViewModel::onWatcherStateChanged() {
    const WatcherState* state = m_watcher->state().value();
    // A missing state and a state without an error both give "", which hides the banner; text
    // equal to the current one emits nothing.
    const QString error = state ? state->error.value_or(QString()) : QString();
    if (error == m_errorText)
        return;
    m_errorText = error;
    emit errorChanged();
}

void TabContentViewModel::onUploaderStateChanged() {
    const bool full = m_uploader->state().storageFull;
    // Raises on a false-to-true change, or on the first look when already full. Example: looks of
    // false, true, true, false, true give two raises.
    const bool raised = full && (!m_observed || !m_storageFull);
    m_observed = true;
    m_storageFull = full;
    if (raised)
        emit storageFullRaised();
}

} // namespace zorvek
