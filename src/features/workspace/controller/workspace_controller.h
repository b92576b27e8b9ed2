#pragma once

#include "core/async/async_value.h"
#include "core/async/completer.h"
#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/workspace/data/models/tab_model.h"
#include "features/workspace/data/models/workspace_state.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace zorvek {

class AppDatabase;
class AuthController;
class TabControllerDisposer;
class ThumbnailService;

// The signed-in account's tabs and the tab on show, for the whole run.
//
// - The state is loading while it is built, then the workspace (or the failure of the build). It
//   is built on creation and again whenever the auth state names another account (sign-in,
//   sign-out): other accounts' data is purged, the account's tabs are read, and an account
//   without tabs gets one. A refreshed record of the same account (token refresh, profile read)
//   keeps the workspace, tab on show included, unless its build failed. Builds run one at a
//   time; a build overtaken by a change of account publishes nothing, the newest one does.
// - Operations that read the state do nothing while it has no built value (loading or failed).
// - The three updates write the row first and patch the tab in the state after; a failed write
//   reaches the caller and leaves the state as it was.
// - closeTab disposes the tab's per-tab controllers, publishes the remaining tabs and then
//   removes the tab's rows and thumbnails in the background; a failure there is logged.
// - Store failures of a build become the error state with SQLite's own text. UI thread only.
class WorkspaceController final : public QObject {
    Q_OBJECT

public:
    using State = AsyncValue<WorkspaceState>;

    WorkspaceController(AuthController& auth, AppDatabase& database, ThumbnailService& thumbnails,
                        TabControllerDisposer& tabControllers, QObject* parent = nullptr);
    ~WorkspaceController() override;

    const State& state() const noexcept { return m_state; }

    // Completes once no build is running (at once when none is): the state is then the built
    // workspace or the build's error.
    Task<void> whenBuilt();

    Task<void> addTab();
    Task<void> closeTab(QString tabId);
    // No range check: the dashboard passes indices of tabs it shows.
    void setActiveTab(qsizetype index);
    Task<void> updateTabAlbum(QString tabId, QString albumName, QString sectionId,
                              QString sectionName);
    Task<void> updateTabEventTarget(QString tabId, QString eventTarget);
    Task<void> updateTabViewMode(QString tabId, QString viewMode);
    // Deletes every tab of the account with all its rows and thumbnails; the workspace is empty
    // afterwards. Does not touch the per-tab controllers (sign-out disposes them itself).
    Task<void> clearAllTabs();

    // Sign-out's part: waits for the build, disposes every per-tab controller (so none writes
    // for a tab that is about to go) and then clears all tabs. A failure reaches the caller.
    Task<void> clearForSignOut();

signals:
    void stateChanged();

private:
    void _onAuthChanged();
    Task<void> _runBuilds();
    Task<WorkspaceState> _build(QString accountId);
    Task<void> _purgeOtherAccounts(QString accountId);
    Task<TabModel> _createTab(QString accountId);
    // Deletes the tab's upload records, per-album records and removed-photo markers, then its
    // photos' thumbnails; the tab row stays.
    // With `withTabRow` the tab row goes too, after the markers and before the thumbnails.
    Task<void> _deleteTabData(QString tabId, bool withTabRow);
    Task<void> _cleanUpClosedTab(QString tabId);
    void _patchTab(const QString& tabId, const TabModel::Changes& changes);
    void setState(State next);
    QString _accountId() const;

    AuthController& m_auth;
    AppDatabase& m_database;
    ThumbnailService& m_thumbnails;
    TabControllerDisposer& m_tabControllers;
    State m_state = State::loading();
    // The account the workspace is built (or being built) for; "" when signed out.
    QString m_account;
    // Counts the changes of account; a build or an operation that waited compares it.
    quint64 m_generation = 0;
    bool m_building = false;
    std::optional<Completer<void>> m_built;
    Lifetime m_lifetime;
};

} // namespace zorvek
