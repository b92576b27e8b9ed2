#include "features/photos/presentation/drop_target_view_model.h"

#include "features/watcher/controller/watcher_controller.h"

#include <QDir>

namespace zorvek {

DropTargetViewModel::DropTargetViewModel(AppContainer& container, QObject* parent)
    : QObject(parent)
    , m_container(container) {}

DropTargetViewModel::~DropTargetViewModel() = default;

void DropTargetViewModel::setTabId(const QString& tabId) {
    if (m_tabId == tabId)
        return;
    m_tabId = tabId;
    // A drag that began over one tab does not carry its veil over to "no tab".
    if (m_tabId.isEmpty())
        setDragging(false);
    emit tabIdChanged();
}

void DropTargetViewModel::dragEntered() {
    if (!m_tabId.isEmpty())
        setDragging(true);
}

DropTargetViewModel::DropAction DropTargetViewModel::dragMoved(bool copyOffered,
                                                               bool moveOffered) const {
    if (m_tabId.isEmpty())
        return DropAction::Refuse;
    if (copyOffered)
        return DropAction::Copy;
    if (moveOffered)
        return DropAction::Move;
    return DropAction::Refuse;
}

void DropTargetViewModel::dragLeft() {
    setDragging(false);
}

bool DropTargetViewModel::dropped(const QList<QUrl>& urls) {
    setDragging(false);
    if (m_tabId.isEmpty())
        return false;
    const QStringList paths = _extractPaths(urls);
    if (paths.isEmpty())
        return false;
    // Not awaited: the import runs in chunks on its own, and a failure reaches the uncaught-error
    // handler when the dropped task finishes.
    m_container.watcher(m_tabId)->addDroppedFiles(paths);
    return true;
}

QStringList DropTargetViewModel::_extractPaths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty())
            paths << QDir::toNativeSeparators(path);
    }
    return paths;
}

void DropTargetViewModel::setDragging(bool dragging) {
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    emit draggingChanged();
}

} // namespace zorvek
