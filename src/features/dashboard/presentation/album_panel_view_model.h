#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/app_container/app_container.h"
#include "features/events/presentation/album_picker_launcher.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <memory>

namespace zorvek {

class WatcherController;

// What a tab's album panel shows and does: the tab's album and section as one label, its watch
// folder, whether the tab is started, and the actions behind the panel's fields and buttons. It
// keeps no state of its own; every property is read from the workspace's tab and the tab's
// watcher whenever either publishes.
class AlbumPanelViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes one panel model per tab.")
    Q_PROPERTY(QString tabId READ tabId CONSTANT)
    Q_PROPERTY(QString albumLabel READ albumLabel NOTIFY changed)
    Q_PROPERTY(bool hasAlbum READ hasAlbum NOTIFY changed)
    Q_PROPERTY(QString watchedFolder READ watchedFolder NOTIFY changed)
    Q_PROPERTY(bool hasWatchedFolder READ hasWatchedFolder NOTIFY changed)
    Q_PROPERTY(QString watchFolderText READ watchFolderText NOTIFY changed)
    Q_PROPERTY(bool isWatching READ isWatching NOTIFY changed)
    Q_PROPERTY(bool canStartOrStop READ canStartOrStop NOTIFY changed)
    Q_PROPERTY(zorvek::AlbumPickerLauncher* albumPicker READ albumPicker CONSTANT)

public:
    AlbumPanelViewModel(AppContainer& container, const QString& tabId, QObject* parent = nullptr);
    ~AlbumPanelViewModel() override;

    const QString& tabId() const noexcept { return m_tabId; }
    // The album name and section name, leaving out empty ones, joined by " – ".
    const QString& albumLabel() const noexcept { return m_albumLabel; }
    bool hasAlbum() const noexcept { return !m_albumLabel.isEmpty(); }
    const QString& watchedFolder() const noexcept { return m_watchedFolder; }
    bool hasWatchedFolder() const noexcept { return !m_watchedFolder.isEmpty(); }
    // "Select" without a folder, else the folder's last two pieces.
    QString watchFolderText() const;
    bool isWatching() const noexcept { return m_isWatching; }
    // Stopping is always possible; starting needs an album.
    bool canStartOrStop() const noexcept { return m_isWatching || hasAlbum(); }

    AlbumPickerLauncher* albumPicker() const { return m_albumPicker; }

    // The album field: shows the picker (also while the tab is started) and, when a section is
    // chosen, makes it the tab's target. The close mark clears the target instead.
    Q_INVOKABLE void openAlbumPicker();
    Q_INVOKABLE void clearAlbum();
    Q_INVOKABLE void pickFiles();
    Q_INVOKABLE void selectFolder();
    Q_INVOKABLE void clearWatchedFolder();
    Q_INVOKABLE void startOrStop();

    // "Wedding – Ceremony", "Wedding", "Ceremony" or "".
    static QString joinAlbumLabel(const QString& albumName, const QString& sectionName);

signals:
    void changed();

private:
    void _refresh();
    Task<void> _openAlbumPicker();
    Task<void> _clearAlbum(bool stopFirst);

    AppContainer& m_container;
    QString m_tabId;
    std::shared_ptr<WatcherController> m_watcher;
    AlbumPickerLauncher* m_albumPicker;
    QString m_sectionId;
    QString m_albumLabel;
    QString m_watchedFolder;
    bool m_isWatching = false;
    Lifetime m_lifetime;
};

} // namespace zorvek
