/*
 * Keeps the signed-in account's workspace state in step with the store. A build runs on creation
 * and after each change of account. It purges other accounts' tabs, reads or creates this
 * account's tabs, and publishes the result unless m_generation moved meanwhile, in which case it
 * builds again. Operations write the store first and then patch the published state; each one that
 * awaits checks the lifetime flag, and the generation where it matters, before touching the state
 * again.
 */
#include "features/workspace/controller/workspace_controller.h"

#include "core/local/app_database.h"
#include "core/local/tab_dao.h"
#include "core/local/tab_photo_dao.h"
#include "core/local/tabs_companion.h"
#include "core/logging/log.h"
#include "features/auth/controller/auth_controller.h"
#include "features/watcher/data/thumbnail_service.h"
#include "features/workspace/controller/tab_controller_disposer.h"

#include <QDateTime>
#include <QUuid>

#include <algorithm>
#include <exception>
#include <utility>

namespace zorvek {

namespace {

const Log& workspaceLog() {
    static const Log log(u"WorkspaceController");
    return log;
}

QString errorText(std::exception_ptr error) {
    return AsyncError::from(std::move(error)).message;
}

} // namespace

WorkspaceController::WorkspaceController(AuthController& auth, AppDatabase& database,
                                         ThumbnailService& thumbnails,
                                         TabControllerDisposer& tabControllers, QObject* parent)
    : QObject(parent)
    , m_auth(auth)
    , m_database(database)
    , m_thumbnails(thumbnails)
    , m_tabControllers(tabControllers) {
    connect(&m_auth, &AuthController::stateChanged, this, &WorkspaceController::_onAuthChanged);
    // m_account is set before the first build, so a later auth signal naming the same account
    // returns early in _onAuthChanged.
    m_account = _accountId();
    _runBuilds();
}

WorkspaceController::~WorkspaceController() = default;

QString WorkspaceController::_accountId() const {
    return m_auth.accountId();
}

void WorkspaceController::setState(State next) {
    m_state = std::move(next);
    emit stateChanged();
}

// --- build ---------------------------------------------------------------------------------------

void WorkspaceController::_onAuthChanged() {
    const QString accountId = _accountId();
    // A refreshed record of the same user (a token refresh, the profile read after a sign-in)
    // leaves the workspace as it is: a rebuild would put the first tab back on show and drop a
    // tab added or chosen meanwhile. A build of that account that failed is tried again.
    if (accountId == m_account && !m_state.hasError())
        return;
    m_account = accountId;
    ++m_generation;
    setState(State::loading().withPrevious(m_state));
    // A running build sees the new generation when it ends and builds again; starting a second
    // one beside it could create the first tab of a new account twice.
    if (!m_building)
        _runBuilds();
}

Task<void> WorkspaceController::_runBuilds() {
    // Checked after each await: once the controller is gone, the coroutine returns without
    // touching its members.
    const auto life = m_lifetime.flag();
    m_building = true;
    if (!m_built)
        m_built.emplace();
    for (;;) {
        // A snapshot of the account change count; if it differs when the build ends, m_account
        // names a newer account and the loop builds again. Example: a build for account A starts
        // at 0 and sign-out makes it 1 with m_account empty; A's result is dropped, and the next
        // pass publishes the empty workspace.
        const quint64 generation = m_generation;
        std::optional<State> result;
        try {
            auto build = _build(m_account);
            result = State::data(co_await std::move(build));
        } catch (...) {
            workspaceLog().severe(QStringLiteral("Building the workspace failed"),
                                  errorText(std::current_exception()));
            result = State::error(std::current_exception());
        }
        if (life->disposed())
            co_return;
        if (generation == m_generation) {
            setState(std::move(*result));
            break;
        }
    }
    m_building = false;
    // Copied before the reset so the completion outlives the member; m_building is already false,
    // so a waiter that resumes sees no build running.
    Completer<void> built = *m_built;
    m_built.reset();
    built.complete();
}

Task<void> WorkspaceController::whenBuilt() {
    if (!m_building)
        co_return;
    const Completer<void> built = *m_built;
    co_await built.wait();
}

Task<WorkspaceState> WorkspaceController::_build(QString accountId) {
    // Signed out: an empty workspace, without touching the store or creating a tab.
    if (accountId.isEmpty())
        co_return WorkspaceState{};
    const auto life = m_lifetime.flag();
    // Other accounts' data goes first, so the store holds only this account's tabs by the time
    // they are read.
    auto purge = _purgeOtherAccounts(accountId);
    co_await std::move(purge);
    if (life->disposed())
        co_return WorkspaceState{};
    auto read = m_database.tabDao().getTabsByAccount(accountId);
    const std::vector<Tab> rows = co_await std::move(read);
    if (life->disposed())
        co_return WorkspaceState{};
    QList<TabModel> tabs;
    tabs.reserve(static_cast<qsizetype>(rows.size()));
    for (const Tab& row : rows)
        tabs.append(TabModel::fromRow(row));
    // A successful build for an account always yields at least one tab; the created tab is used as
    // returned, not read back.
    if (tabs.isEmpty()) {
        auto create = _createTab(accountId);
        tabs.append(co_await std::move(create));
    }
    co_return WorkspaceState{.tabs = std::move(tabs), .activeIndex = 0};
}

Task<void> WorkspaceController::_purgeOtherAccounts(QString accountId) {
    const auto life = m_lifetime.flag();
    auto read = m_database.tabDao().getTabsExceptAccount(accountId);
    const std::vector<Tab> others = co_await std::move(read);
    if (life->disposed() || others.empty())
        co_return;
    // Tabs are emptied one at a time with their rows kept; all other accounts' rows are then
    // deleted in one call.
    for (const Tab& tab : others) {
        auto remove = _deleteTabData(tab.tabId, false);
        co_await std::move(remove);
        if (life->disposed())
            co_return;
    }
    auto removeTabs = m_database.tabDao().deleteTabsExceptAccount(accountId);
    co_await std::move(removeTabs);
}

Task<TabModel> WorkspaceController::_createTab(QString accountId) {
    // The id is a fresh UUID without braces; createdAt is stored as epoch milliseconds and
    // converted back for the model, so both agree.
    const QString tabId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const qint64 createdAt = QDateTime::currentMSecsSinceEpoch();
    TabsCompanion row{.tabId = tabId, .accountId = accountId, .createdAt = createdAt};
    auto insert = m_database.tabDao().insertTab(std::move(row));
    co_await std::move(insert);
    co_return TabModel{.tabId = tabId,
                       .accountId = accountId,
                       .createdAt = QDateTime::fromMSecsSinceEpoch(createdAt),
                       .viewMode = viewModeText(ViewMode::list)};
}

// --- removing a tab's data -----------------------------------------------------------------------

Task<void> WorkspaceController::_deleteTabData(QString tabId, bool withTabRow) {
    const auto life = m_lifetime.flag();
    // One transaction: a crash leaves the tab's rows all there or all gone.
    auto removing = m_database.tabPhotoDao().deleteTabData(tabId, withTabRow);
    // The delete answers the paths of the tab's photos, whose thumbnails are removed next.
    QStringList paths = co_await std::move(removing);
    if (life->disposed())
        co_return;
    // The service logs and swallows its own failures.
    auto thumbnails = m_thumbnails.deleteAll(std::move(paths));
    co_await std::move(thumbnails);
}

Task<void> WorkspaceController::_cleanUpClosedTab(QString tabId) {
    // Both call sites in closeTab leave this unawaited, so every failure is caught and logged
    // here.
    try {
        auto remove = _deleteTabData(tabId, true);
        co_await std::move(remove);
    } catch (...) {
        // Nobody waits for the clean-up; what it could not remove stays in the store.
        workspaceLog().warning(QStringLiteral("Cleaning up the closed tab %1 failed").arg(tabId),
                               errorText(std::current_exception()));
    }
}

// --- operations ----------------------------------------------------------------------------------

Task<void> WorkspaceController::addTab() {
    const QString accountId = _accountId();
    // Nothing is added while loading or failed, or when signed out.
    if (!m_state.hasData() || accountId.isEmpty())
        co_return;
    const auto life = m_lifetime.flag();
    const quint64 generation = m_generation;
    auto create = _createTab(accountId);
    TabModel tab = co_await std::move(create);
    // A rebuild that began meanwhile reads the new row from the store itself.
    if (life->disposed() || generation != m_generation || !m_state.hasData())
        co_return;
    QList<TabModel> tabs = m_state.value()->tabs;
    // The new tab's index is the old count, so it becomes the tab on show: with three tabs it gets
    // index 3.
    const qsizetype index = tabs.size();
    tabs.append(std::move(tab));
    setState(
        State::data(m_state.value()->copyWith({.tabs = std::move(tabs), .activeIndex = index})));
}

Task<void> WorkspaceController::closeTab(QString tabId) {
    // The watcher first, so that no import it runs hands work to the queue being disposed.
    m_tabControllers.disposeTab(tabId);
    if (!m_state.hasData())
        co_return;
    const auto life = m_lifetime.flag();
    const quint64 generation = m_generation;
    const auto without = [&tabId](QList<TabModel> tabs) {
        tabs.removeIf([&tabId](const TabModel& tab) { return tab.tabId == tabId; });
        return tabs;
    };
    QList<TabModel> remaining = without(m_state.value()->tabs);
    const QString accountId = _accountId();
    // Closing the last tab of a signed-in account creates a replacement first, so the published
    // list is not left empty.
    if (remaining.isEmpty() && !accountId.isEmpty()) {
        auto create = _createTab(accountId);
        TabModel fresh = co_await std::move(create);
        if (life->disposed())
            co_return;
        // The account changed or the state lost its value during the insert: nothing is published,
        // and only the closed tab's clean-up runs.
        if (generation != m_generation || !m_state.hasData()) {
            _cleanUpClosedTab(tabId);
            co_return;
        }
        // Recomputed from the current state, since tabs may have been added or patched during the
        // insert.
        remaining = without(m_state.value()->tabs);
        remaining.append(std::move(fresh));
    }
    // The old index is clamped into range: with tabs a, b, c and index 2 on show, closing c leaves
    // two tabs, last is 1 and the index becomes 1. With no tabs left, last is 0.
    const qsizetype last = std::max<qsizetype>(remaining.size() - 1, 0);
    const qsizetype index = std::clamp<qsizetype>(m_state.value()->activeIndex, 0, last);
    setState(State::data(WorkspaceState{.tabs = std::move(remaining), .activeIndex = index}));
    // Not awaited: the tab is already gone from the state while its rows and thumbnails are
    // removed.
    _cleanUpClosedTab(tabId);
}

void WorkspaceController::setActiveTab(qsizetype index) {
    if (!m_state.hasData())
        return;
    setState(State::data(m_state.value()->copyWith({.activeIndex = index})));
}

Task<void> WorkspaceController::updateTabAlbum(QString tabId, QString albumName, QString sectionId,
                                               QString sectionName) {
    const auto life = m_lifetime.flag();
    TabsCompanion row{
        .tabId = tabId, .albumName = albumName, .sectionName = sectionName, .sectionId = sectionId};
    auto write = m_database.tabDao().updateTab(std::move(row));
    co_await std::move(write);
    if (life->disposed())
        co_return;
    _patchTab(tabId, {.albumName = albumName, .sectionId = sectionId, .sectionName = sectionName});
}

Task<void> WorkspaceController::updateTabEventTarget(QString tabId, QString eventTarget) {
    const auto life = m_lifetime.flag();
    TabsCompanion row{.tabId = tabId, .eventTarget = eventTarget};
    auto write = m_database.tabDao().updateTab(std::move(row));
    co_await std::move(write);
    if (life->disposed())
        co_return;
    _patchTab(tabId, {.eventTarget = eventTarget});
}

Task<void> WorkspaceController::updateTabViewMode(QString tabId, QString viewMode) {
    const auto life = m_lifetime.flag();
    TabsCompanion row{.tabId = tabId, .viewMode = viewMode};
    auto write = m_database.tabDao().updateTab(std::move(row));
    co_await std::move(write);
    if (life->disposed())
        co_return;
    _patchTab(tabId, {.viewMode = viewMode});
}

void WorkspaceController::_patchTab(const QString& tabId, const TabModel::Changes& changes) {
    if (!m_state.hasData())
        return;
    QList<TabModel> tabs = m_state.value()->tabs;
    // Works on a copy of the list; a tab closed meanwhile is not found and the patch is dropped.
    const auto found = std::find_if(tabs.begin(), tabs.end(),
                                    [&tabId](const TabModel& tab) { return tab.tabId == tabId; });
    if (found == tabs.end())
        return;
    *found = found->copyWith(changes);
    setState(State::data(m_state.value()->copyWith({.tabs = std::move(tabs)})));
}

Task<void> WorkspaceController::clearAllTabs() {
    if (!m_state.hasData())
        co_return;
    const auto life = m_lifetime.flag();
    const quint64 generation = m_generation;
    // Read once before any await, so the final delete uses the account as it was when clearing
    // began.
    const QString accountId = _accountId();
    const QList<TabModel> tabs = m_state.value()->tabs;
    // Each tab's data goes in turn with its row kept; all the account's rows then go in one call.
    for (const TabModel& tab : tabs) {
        auto remove = _deleteTabData(tab.tabId, false);
        co_await std::move(remove);
        if (life->disposed())
            co_return;
    }
    auto removeTabs = m_database.tabDao().deleteTabsByAccount(accountId);
    co_await std::move(removeTabs);
    // A rebuild that began meanwhile publishes what the store holds now.
    if (life->disposed() || generation != m_generation)
        co_return;
    // The empty workspace is published as is; no replacement tab is created, unlike in a build.
    setState(State::data(WorkspaceState{}));
}

Task<void> WorkspaceController::clearForSignOut() {
    const auto life = m_lifetime.flag();
    // clearAllTabs does nothing without a built state, so the build is awaited first to get the
    // full tab list.
    auto built = whenBuilt();
    co_await std::move(built);
    if (life->disposed())
        co_return;
    m_tabControllers.disposeAllTabs();
    auto clear = clearAllTabs();
    co_await std::move(clear);
}

} // namespace zorvek
