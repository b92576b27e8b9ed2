#pragma once

#include "core/async/task.h"

namespace zorvek {

class CliSession;
struct CliRequest;

// The account's albums and tabs: the same calls the dashboard and the album picker make.
class CliTabCommands {
public:
    // Every album with its sections (all pages of the listing), or the hits of --search.
    static Task<int> albums(CliSession& session, const CliRequest& request);
    static Task<int> tabs(CliSession& session, const CliRequest& request);
    static Task<int> tabNew(CliSession& session, const CliRequest& request);
    // Binds the tab to an album and section, as choosing them in the picker does.
    static Task<int> tabAlbum(CliSession& session, const CliRequest& request);
    // Each tab's photos counted by their outcome in its album, from the local store, and every
    // failed photo with its error. Exits with CliExitCode::failed when any photo failed.
    static Task<int> status(CliSession& session, const CliRequest& request);
};

} // namespace zorvek
