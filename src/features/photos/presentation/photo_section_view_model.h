#pragma once

#include "features/app_container/app_container.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <memory>

namespace zorvek {

class UploaderController;
class WatcherController;

// The right-hand half of one tab: its photos with their upload statuses, the selection, the view
// mode and the actions on them. Made per tab by the dashboard's tab content and gone with it, so
// the selection starts empty whenever a tab's content is built anew.
//
// Everything shown is derived from the tab's watcher and upload queue states and the tab's
// stored view mode; the view model keeps no copy that could drift from them.
class PhotoSectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes one per tab.")
    Q_PROPERTY(QString tabId READ tabId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY watcherChanged)
    Q_PROPERTY(bool isWatching READ isWatching NOTIFY watcherChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY watcherChanged)
    Q_PROPERTY(QString viewMode READ viewMode NOTIFY viewModeChanged)

public:
    PhotoSectionViewModel(AppContainer& container, const QString& tabId, QObject* parent = nullptr);
    ~PhotoSectionViewModel() override;

    QString tabId() const { return m_tabId; }
    // True while the tab's photos are still being restored and nothing is known yet.
    bool loading() const;
    bool isWatching() const;
    int totalCount() const;
    // "grid" or "list", from the tab's stored view mode (anything but "grid" reads as list).
    QString viewMode() const { return m_viewMode; }

    // Stores the tab's view mode; also when it is already the active one.
    Q_INVOKABLE void setViewMode(const QString& mode);
    // Opens the web dashboard's page for changing the plan; a browser that fails is ignored.
    Q_INVOKABLE void openChangePlanPage();

signals:
    void watcherChanged();
    void viewModeChanged();

private:
    void onWorkspaceChanged();

    AppContainer& m_container;
    QString m_tabId;
    std::shared_ptr<WatcherController> m_watcher;
    std::shared_ptr<UploaderController> m_uploader;
    QString m_viewMode;
};

} // namespace zorvek
