#pragma once

#include "features/app_container/app_container.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <memory>

namespace zorvek {

// The content of the tab on show: the watcher's error banner and the storage-full signal. Made
// anew whenever another tab comes on show, so nothing of one tab's content (selection, hover,
// the storage-full history) carries over to the next.
class TabContentViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes one for the tab on show.")
    Q_PROPERTY(QString tabId READ tabId CONSTANT)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorChanged)

public:
    TabContentViewModel(AppContainer& container, const QString& tabId, QObject* parent = nullptr);
    ~TabContentViewModel() override;

    QString tabId() const { return m_tabId; }
    // The watcher's last folder failure; empty when there is none to show.
    QString errorText() const { return m_errorText; }

    // Dismisses the banner.
    Q_INVOKABLE void clearError();

signals:
    void errorChanged();
    // The tab's storage allowance ran out: once for each change of storageFull to true. The
    // first look, one event-loop turn after construction (so the view is connected by then),
    // counts as a change when the queue is already full.
    void storageFullRaised();

private:
    void onWatcherStateChanged();
    void onUploaderStateChanged();

    QString m_tabId;
    std::shared_ptr<WatcherController> m_watcher;
    std::shared_ptr<UploaderController> m_uploader;
    QString m_errorText;
    bool m_observed = false;
    bool m_storageFull = false;
};

} // namespace zorvek
