#pragma once

#include "core/async/task.h"

namespace zorvek {

class CliSession;
struct CliRequest;

// Filling a tab with photos and uploading them: the calls the dashboard's drop area, folder
// chooser and start button make, on the same controllers.
class CliUploadCommands {
public:
    // Makes DIR the tab's watch folder (as choosing it in the folder dialog does) and adds the
    // photos in it.
    static Task<int> tabFolder(CliSession& session, const CliRequest& request);
    // Adds files and folders (searched recursively) to the tab, as a drop does.
    static Task<int> add(CliSession& session, const CliRequest& request);
    // Starts the tab and waits until its queue has run empty, or with --follow until SIGINT or
    // SIGTERM. Exits 0 when every photo was uploaded, 1 when some failed.
    static Task<int> start(CliSession& session, const CliRequest& request);
    // Sends the tab's failed photos again, without starting its watch folder.
    static Task<int> retry(CliSession& session, const CliRequest& request);
};

} // namespace zorvek
