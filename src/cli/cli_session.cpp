/*
 * Carries out the steps commands share against the AppContainer. currentUser waits, yielding to
 * the event loop, until the auth controller leaves its loading state. workspace waits for the
 * workspace controller to be built and turns an error or an empty state into CliFailure. findTab
 * reads the workspace and resolves a reference to a tab, and allAlbums follows the listing's
 * cursors page by page.
 */
#include "cli/cli_session.h"

#include "cli/cli_exit_code.h"
#include "cli/cli_failure.h"
#include "cli/cli_tab_reference.h"
#include "core/async/timer_awaiter.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"
#include "features/events/data/events_sections_repository.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QSet>

#include <utility>

namespace zorvek {

using namespace Qt::StringLiterals;

CliSession::CliSession(AppContainer& container, CliOutput& output)
    : m_container(container)
    , m_output(output) {}

Task<std::optional<AuthUser>> CliSession::currentUser() {
    AuthController& auth = m_container.authController();
    // The controller restores the stored session one turn of the event loop after it is made.
    while (auth.state().isLoading())
        co_await yieldToEventLoop();
    // A state that is not data, such as an error, gives nothing; callers read the controller's
    // error themselves.
    co_return auth.state().hasData() ? auth.currentUser() : std::nullopt;
}

Task<WorkspaceState> CliSession::workspace() {
    WorkspaceController& workspace = m_container.workspaceController();
    auto built = workspace.whenBuilt();
    co_await std::move(built);
    const WorkspaceController::State& state = workspace.state();
    // An error is reported with its message; a state with neither error nor data gets the general
    // sentence below.
    if (const AsyncError* error = state.error())
        throw CliFailure(
            CliExitCode::failed,
            u"The tabs could not be read from the local store: %1"_s.arg(error->message));
    if (!state.hasData())
        throw CliFailure(CliExitCode::failed,
                         u"The tabs could not be read from the local store."_s);
    co_return *state.value();
}

Task<CliSession::FoundTab> CliSession::findTab(QString reference) {
    auto read = workspace();
    const WorkspaceState state = co_await std::move(read);
    // CliTabReference::find gives either a message or an index; a message ends as a usage failure.
    const auto found = CliTabReference::find(state.tabs, reference);
    if (const auto* problem = std::get_if<QString>(&found))
        throw CliFailure(CliExitCode::usage, *problem);
    const qsizetype index = std::get<qsizetype>(found);
    // The position counts from 1: the tab at index 0 is position 1.
    co_return FoundTab{.tab = state.tabs[index], .position = index + 1};
}

Task<QList<EventSectionModel>> CliSession::allAlbums() {
    EventsSectionsRepository& repository = m_container.eventsSectionsRepository();
    QList<EventSectionModel> albums;
    QSet<QString> cursorsSeen;
    // An empty cursor asks for the first page; an empty next cursor from the service ends the
    // listing.
    QString cursor;
    for (;;) {
        auto call = repository.getEventsSections(cursor);
        const ApiResponse<EventsSectionsData> page = co_await std::move(call);
        // A failed call, or a success without data, fails the whole listing, and the pages
        // gathered so far are dropped.
        if (!page.isSuccess() || !page.data)
            throw CliFailure(CliExitCode::failed,
                             u"The albums could not be listed: %1"_s.arg(
                                 page.errorMessage.value_or(u"the service sent no albums."_s)));
        albums += page.data->events;
        cursor = page.data->next;
        if (cursor.isEmpty())
            break;
        // A service that hands out a cursor it gave before would keep this loop going forever.
        if (cursorsSeen.contains(cursor))
            throw CliFailure(CliExitCode::failed,
                             u"The albums could not be listed: the service sent the same page "
                             "twice."_s);
        cursorsSeen.insert(cursor);
    }
    co_return albums;
}

} // namespace zorvek
