#pragma once

#include "features/app_container/app_container.h"
#include "features/dashboard/presentation/tab_content_view_model.h"
#include "features/dashboard/presentation/tab_list_model.h"
#include "features/onboarding/presentation/onboarding_view_model.h"
#include "features/photos/presentation/drop_target_view_model.h"
#include "features/updater/presentation/update_view_model.h"
#include "features/workspace/data/models/tab_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <memory>

namespace zorvek {

class TabActivity;

// The signed-in window's frame: the workspace's tabs with their dots, the tab on show and its
// content, the window-wide drop target (kept on the tab on show), the first-run tour, the profile
// button's photo and the profile menu's two actions. Made by the shell
// while a user is signed in and gone with that session.
//
// The frame is Loading until the workspace has been built once for this session, Failed when a
// build failed (final: the screen offers no retry), Ready otherwise. A rebuild that carries the
// previous tabs keeps the frame Ready. A refreshed record of the same user (token refresh,
// profile read) does not touch the workspace, so the tab on show and its content stay.
class DashboardViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shell makes the dashboard while a user is signed in.")
    Q_PROPERTY(Frame frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(zorvek::TabListModel* tabs READ tabs CONSTANT)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeTabChanged)
    Q_PROPERTY(QString activeTabId READ activeTabId NOTIFY activeTabChanged)
    Q_PROPERTY(zorvek::TabContentViewModel* content READ content NOTIFY activeTabChanged)
    Q_PROPERTY(QString profilePhotoUrl READ profilePhotoUrl NOTIFY profileChanged)
    Q_PROPERTY(zorvek::DropTargetViewModel* drop READ drop CONSTANT)
    Q_PROPERTY(zorvek::OnboardingViewModel* onboarding READ onboarding CONSTANT)
    Q_PROPERTY(zorvek::UpdateViewModel* update READ update CONSTANT)

public:
    // Upper case: QML reads them as DashboardViewModel.Ready.
    enum class Frame { Loading, Failed, Ready };
    Q_ENUM(Frame)

    explicit DashboardViewModel(AppContainer& container, QObject* parent = nullptr);
    ~DashboardViewModel() override;

    Frame frame() const { return m_frame; }
    TabListModel* tabs() { return &m_tabs; }
    // -1 and "" with no tab.
    int activeIndex() const { return m_activeIndex; }
    QString activeTabId() const { return m_activeTabId; }
    // The content of the tab on show; nullptr without one.
    TabContentViewModel* content() const { return m_content; }
    QString profilePhotoUrl() const { return m_profilePhotoUrl; }
    // Drops join the tab on show; without one they are refused.
    DropTargetViewModel* drop() { return &m_drop; }
    // The first-run tour laid over the screen.
    OnboardingViewModel* onboarding() { return &m_onboarding; }
    // The release check that runs once this session's dashboard is on screen.
    UpdateViewModel* update() { return &m_update; }

    Q_INVOKABLE void selectTab(int index);
    // Closes the tab at `index` without selecting it.
    Q_INVOKABLE void closeTab(int index);
    Q_INVOKABLE void addTab();
    // Opens the help site in the application's browser (the "browser_command" setting, or the
    // system's); a browser that cannot be started is ignored.
    Q_INVOKABLE void openHelp();
    Q_INVOKABLE void logout();

signals:
    void frameChanged();
    void activeTabChanged();
    void profileChanged();

private:
    void onWorkspaceChanged();
    void onProfileChanged();
    void setFrame(Frame frame);
    void followTabs(const QList<TabModel>& tabs);
    void refreshRows();
    void showTab(const QString& tabId, int index);
    QString tabIdAt(int index) const;

    AppContainer& m_container;
    TabListModel m_tabs;
    DropTargetViewModel m_drop;
    OnboardingViewModel m_onboarding;
    UpdateViewModel m_update;
    QList<TabModel> m_shownTabs;
    qsizetype m_workspaceIndex = 0;
    QHash<QString, TabActivity*> m_activity;
    Frame m_frame = Frame::Loading;
    bool m_built = false;
    int m_activeIndex = -1;
    QString m_activeTabId;
    QPointer<TabContentViewModel> m_content;
    QString m_profilePhotoUrl;
};

} // namespace zorvek
