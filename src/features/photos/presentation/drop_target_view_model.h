#pragma once

#include "features/app_container/app_container.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration>

namespace zorvek {

// The window-wide drop target: files and folders dropped anywhere on the window join the tab on
// show. Lives as long as the dashboard, which keeps `tabId` equal to the active tab's id ("" while
// no tab is open: then nothing is accepted and no veil is shown).
//
// The QML side (DropTarget.qml) reports the drag's progress; `dragging` drives the veil. A drop
// hands its local file paths to the tab's watcher without waiting: the watcher decides what it
// takes (photos only, folders searched).
class DropTargetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes the drop target.")
    Q_PROPERTY(QString tabId READ tabId WRITE setTabId NOTIFY tabIdChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    // What a drag may become, judged from what its source offers.
    enum class DropAction { Refuse, Copy, Move };
    Q_ENUM(DropAction)

    explicit DropTargetViewModel(AppContainer& container, QObject* parent = nullptr);
    ~DropTargetViewModel() override;

    QString tabId() const { return m_tabId; }
    void setTabId(const QString& tabId);
    bool dragging() const { return m_dragging; }

    // A drag entered the window: the veil shows only while a tab is open.
    Q_INVOKABLE void dragEntered();
    // A drag moved over the window; `copyOffered`/`moveOffered` tell what its source allows.
    // Copy is preferred; without an open tab the drop is refused.
    Q_INVOKABLE zorvek::DropTargetViewModel::DropAction dragMoved(bool copyOffered,
                                                                  bool moveOffered) const;
    Q_INVOKABLE void dragLeft();
    // The drop itself. Returns whether anything was handed to the tab.
    Q_INVOKABLE bool dropped(const QList<QUrl>& urls);

    // The local paths of the dropped items, in item order; items that are no local file
    // reference contribute nothing.
    static QStringList _extractPaths(const QList<QUrl>& urls);

signals:
    void tabIdChanged();
    void draggingChanged();

private:
    void setDragging(bool dragging);

    AppContainer& m_container;
    QString m_tabId;
    bool m_dragging = false;
};

} // namespace zorvek
