/*
 * Backs the dashboard screen. It follows the workspace controller to choose a frame (loading,
 * failed or ready) and keeps one TabActivity per tab in the strip, which supplies each row's dot.
 * It makes a new TabContentViewModel whenever a different tab becomes active. Profile changes only
 * update the photo address. Tab actions by index are checked against the strip last shown, then
 * passed to the workspace controller.
 */
#include "features/dashboard/presentation/dashboard_view_model.h"

#include "core/logging/log.h"
#include "core/platform/browser.h"
#include "features/auth/controller/auth_controller.h"
#include "features/dashboard/presentation/tab_activity.h"
#include "features/dashboard/presentation/tab_label.h"
#include "features/user/controller/user_controller.h"
#include "features/workspace/controller/workspace_controller.h"

#include <algorithm>

namespace zorvek {

DashboardViewModel::DashboardViewModel(AppContainer& container, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_drop(container)
    , m_onboarding(container.onboardingController())
    , m_update(container.updateController()) {
    connect(&m_container.workspaceController(), &WorkspaceController::stateChanged, this,
            &DashboardViewModel::onWorkspaceChanged);
    connect(&m_container.userController(), &UserController::stateChanged, this,
            &DashboardViewModel::onProfileChanged);
    // Both handlers run once here, so the frame, the tabs and the photo reflect the current state
    // without waiting for a signal.
    onWorkspaceChanged();
    onProfileChanged();
}

DashboardViewModel::~DashboardViewModel() = default;

void DashboardViewModel::selectTab(int index) {
    // The index is checked against the strip last shown, so a stale or negative index from the
    // view does nothing.
    if (tabIdAt(index).isEmpty())
        return;
    m_container.workspaceController().setActiveTab(index);
}

void DashboardViewModel::closeTab(int index) {
    const QString tabId = tabIdAt(index);
    if (!tabId.isEmpty())
        m_container.workspaceController().closeTab(tabId);
}

void DashboardViewModel::addTab() {
    m_container.workspaceController().addTab();
}

void DashboardViewModel::openHelp() {
    m_container.browser().open(m_container.settings().service.helpSiteUrl.toString());
}

void DashboardViewModel::logout() {
    m_container.authController().signOut();
}

void DashboardViewModel::onWorkspaceChanged() {
    const WorkspaceController::State& state = m_container.workspaceController().state();
    if (state.hasError()) {
        // Logged only on entering the failed frame; repeated error publications stay silent.
        if (m_frame != Frame::Failed)
            consoleLine(QStringLiteral("[DashboardScreen] workspace load failed: ") +
                        state.error()->message);
        // An empty strip releases every TabActivity, and the empty tab id drops the content model.
        followTabs({});
        showTab(QString(), -1);
        setFrame(Frame::Failed);
        return;
    }
    // Before the first build of this session a carried value is someone else's past.
    m_built = m_built || state.hasData();
    const WorkspaceState* workspace = state.value();
    if (!m_built || !workspace) {
        setFrame(Frame::Loading);
        return;
    }
    followTabs(workspace->tabs);
    const qsizetype count = workspace->tabs.size();
    // The clamp keeps a stale activeIndex in range. With 3 tabs, an index of 5 shows the tab at
    // index 2 and -1 shows the tab at index 0; an empty strip gives -1 and no content.
    const qsizetype index =
        count == 0 ? -1 : std::clamp<qsizetype>(workspace->activeIndex, 0, count - 1);
    showTab(index < 0 ? QString() : workspace->tabs[index].tabId, static_cast<int>(index));
    // Rows are rebuilt after showTab, so each row's active flag uses the new m_activeIndex.
    refreshRows();
    setFrame(Frame::Ready);
}

void DashboardViewModel::onProfileChanged() {
    const std::optional<UserModel> profile = m_container.userController().profile();
    // A missing profile and a missing photo both read as an empty address.
    const QString url = profile ? profile->profilePhotoUrl.value_or(QString()) : QString();
    if (url == m_profilePhotoUrl)
        return;
    m_profilePhotoUrl = url;
    emit profileChanged();
}

void DashboardViewModel::setFrame(Frame frame) {
    if (frame == m_frame)
        return;
    m_frame = frame;
    emit frameChanged();
}

// Every tab of the strip has its controllers (asking the container makes them); a tab that left
// the strip lets go of them.
void DashboardViewModel::followTabs(const QList<TabModel>& tabs) {
    m_shownTabs = tabs;
    QHash<QString, TabActivity*> kept;
    for (const TabModel& tab : tabs) {
        // take removes the tab's entry from m_activity, so after the loop only tabs that left the
        // strip remain there, and qDeleteAll frees exactly those.
        TabActivity* activity = m_activity.take(tab.tabId);
        if (!activity) {
            activity = new TabActivity(m_container.watcher(tab.tabId),
                                       m_container.uploader(tab.tabId), this);
            // A dot change in any tab rebuilds all rows; the workspace itself need not publish.
            connect(activity, &TabActivity::changed, this, &DashboardViewModel::refreshRows);
        }
        kept.insert(tab.tabId, activity);
    }
    qDeleteAll(m_activity);
    m_activity = std::move(kept);
}

void DashboardViewModel::refreshRows() {
    QList<TabListModel::Row> rows;
    rows.reserve(m_shownTabs.size());
    for (qsizetype i = 0; i < m_shownTabs.size(); ++i) {
        const TabModel& tab = m_shownTabs[i];
        const TabActivity* activity = m_activity.value(tab.tabId);
        rows.append(TabListModel::Row{
            .tabId = tab.tabId,
            .label = tabLabel(tab),
            .dot = activity ? activity->dot() : TabListModel::Dot::None,
            .active = i == m_activeIndex,
        });
    }
    m_tabs.apply(rows);
}

// A tab that comes on show gets a fresh content; the same tab at another index keeps its own.
void DashboardViewModel::showTab(const QString& tabId, int index) {
    // Two cases are told apart: a different tab replaces the content, while the same tab at a
    // moved index only updates the index.
    const bool sameTab = tabId == m_activeTabId;
    if (sameTab && index == m_activeIndex)
        return;
    m_activeIndex = index;
    if (!sameTab) {
        m_activeTabId = tabId;
        m_drop.setTabId(tabId);
        // deleteLater defers the deletion to the event loop, so the old content still exists while
        // the view switches to the new one during this signal.
        if (m_content)
            m_content->deleteLater();
        // An empty tab id means no tab is shown, so the content becomes nullptr.
        m_content = tabId.isEmpty() ? nullptr : new TabContentViewModel(m_container, tabId, this);
    }
    emit activeTabChanged();
}

QString DashboardViewModel::tabIdAt(int index) const {
    // Uses the same bounds as the strip, so an index outside it yields an empty id, which
    // selectTab and closeTab ignore.
    if (index < 0 || index >= m_shownTabs.size())
        return QString();
    return m_shownTabs[index].tabId;
}

} // namespace zorvek
