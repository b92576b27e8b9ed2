#pragma once

#include "core/async/task.h"
#include "features/auth/data/auth_user.h"
#include "features/events/data/event_section_model.h"
#include "features/workspace/data/models/tab_model.h"
#include "features/workspace/data/models/workspace_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace zorvek {

class AppContainer;
class CliOutput;

// What a command runs with: the program's object graph, the output, and the steps several
// commands share. Each step that cannot go on throws CliFailure with the exit code it means.
class CliSession {
public:
    CliSession(AppContainer& container, CliOutput& output);

    AppContainer& container() noexcept { return m_container; }
    CliOutput& output() noexcept { return m_output; }

    // The signed-in user, once the stored session has been restored (which needs no network);
    // nothing when nobody is signed in or the stored session could not be read.
    Task<std::optional<AuthUser>> currentUser();

    // The signed-in account's tabs, once the workspace is built; an account without tabs gets
    // its first one, as in the window.
    Task<WorkspaceState> workspace();

    // The tab `reference` names (see CliTabReference) and its 1-based position.
    struct FoundTab {
        TabModel tab;
        qsizetype position = 0;
    };
    Task<FoundTab> findTab(QString reference);

    // Every album of the account, through all pages of the listing.
    Task<QList<EventSectionModel>> allAlbums();

private:
    AppContainer& m_container;
    CliOutput& m_output;
};

} // namespace zorvek
