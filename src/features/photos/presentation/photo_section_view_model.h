#pragma once

#include "features/app_container/app_container.h"
#include "features/photos/presentation/photo_list_model.h"
#include "features/photos/presentation/photo_selection.h"
#include "features/photos/presentation/tab_uploads_view_model.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQmlIntegration>

#include <memory>

namespace zorvek {

class UploaderController;
class WatcherController;

// The right-hand half of one tab: its photos with their upload statuses, the selection, the view
// mode and the actions on them. Made per tab by the dashboard's tab content and gone with it, so
// the selection starts empty whenever a tab's content is built anew.
//
// - The photo list is derived from the tab's watcher and upload queue states: a photo with an
//   upload task shows the task's status and progress. Changes of either state are folded into the
//   list model at most every refreshIntervalMs (the first one at the next turn of the event
//   loop), so a running upload's progress reaches the screen a few times a second, not at every
//   chunk the network reports.
// - The selection keeps the order in which photos were selected and loses photos that leave the
//   list. A confirmed delete removes the selected photos from the tab and their upload tasks;
//   nothing is deleted on disk or on the service.
// - The view mode is the tab's stored one; switching writes it through the workspace.
class PhotoSectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes one per tab.")
    Q_PROPERTY(QString tabId READ tabId CONSTANT)
    Q_PROPERTY(zorvek::PhotoListModel* photos READ photos CONSTANT)
    Q_PROPERTY(zorvek::TabUploadsViewModel* uploads READ uploads CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool isWatching READ isWatching NOTIFY changed)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectionChanged)
    Q_PROPERTY(bool selectionMode READ selectionMode NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedPaths READ selectedPaths NOTIFY selectionChanged)
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY viewModeChanged)

public:
    static constexpr int refreshIntervalMs = 250;

    PhotoSectionViewModel(AppContainer& container, const QString& tabId, QObject* parent = nullptr);
    ~PhotoSectionViewModel() override;

    QString tabId() const { return m_tabId; }
    PhotoListModel* photos() { return &m_photos; }
    TabUploadsViewModel* uploads() { return &m_uploads; }
    // True while the tab's photos are still being restored and nothing is known yet.
    bool loading() const { return m_loading; }
    bool isWatching() const { return m_isWatching; }
    int totalCount() const { return m_photos.count(); }
    int selectedCount() const { return m_selection.size(); }
    bool selectionMode() const { return !m_selection.isEmpty(); }
    // In the order they were selected.
    QStringList selectedPaths() const { return m_selection.paths(); }
    // "grid" or "list", from the tab's stored view mode (anything but "grid" reads as list).
    QString viewMode() const { return m_viewMode; }

    // Selects the photo or takes it out of the selection.
    Q_INVOKABLE void toggle(const QString& path, bool selected);
    // true: selects every photo (adding them after those already selected); false: none.
    Q_INVOKABLE void handleSelectAll(bool all);
    // The confirmed delete: removes the selected photos from the tab in selection order, then
    // drops their upload tasks, and empties the selection at once.
    Q_INVOKABLE void deleteSelection();
    // Sends the photo's failed upload again.
    Q_INVOKABLE void retry(const QString& path);
    // Stores the tab's view mode; also when it is already the active one.
    Q_INVOKABLE void setViewMode(const QString& mode);
    // Opens the web dashboard's page for changing the plan; a browser that fails is ignored.
    Q_INVOKABLE void openChangePlanPage();

signals:
    void changed();
    void selectionChanged();
    void viewModeChanged();

private:
    void scheduleRefresh();
    void refresh();
    // The selection loses the photos that left the list.
    void foldIn(const QSet<QString>& gone);
    void foldInTasks(const QList<UploadTask>& tasks);
    void onWorkspaceChanged();
    void setSelection(bool changed, const QStringList& paths);

    AppContainer& m_container;
    QString m_tabId;
    std::shared_ptr<WatcherController> m_watcher;
    std::shared_ptr<UploaderController> m_uploader;
    PhotoSelection m_selection;
    PhotoListModel m_photos{m_selection};
    TabUploadsViewModel m_uploads;
    // The inputs of the last refresh; implicitly shared with the controllers' states, so an
    // unchanged list is recognised without looking at its photos.
    QList<DetectedFile> m_files;
    QList<UploadTask> m_tasks;
    bool m_loading = true;
    bool m_isWatching = false;
    QString m_viewMode;
    QTimer m_refreshTimer;
    QElapsedTimer m_sinceRefresh;
};

} // namespace zorvek
