#pragma once

#include "core/async/task.h"

#include <QString>

#include <functional>
#include <memory>

namespace zorvek {

// Runs the chunks of photo imports one at a time for the whole application, the tabs taking
// turns, so that the UI thread does one chunk's work between two yields and a tab importing a
// large drop does not hold back another.
//
// - Exactly one chunk's work is in progress at any moment. Waiting chunks sit in per-tab queues
//   (first in, first out); the tabs form a rotation in the order their queues appeared, and each
//   turn serves the next tab after the one served last. A tab whose queue empties leaves the
//   rotation and rejoins it at the end when it submits again.
// - The signal runChunk() returns completes, never with an error, once the work has run
//   (successfully or not) or once the tab's chunks were cancelled before it ran. A failed work is
//   logged in "ImportScheduler" and the next chunk runs: other tabs' imports are not stranded.
// - The scheduler does not know what a chunk does; whoever waits on a signal checks for itself
//   whether it should go on.
//
// Application-wide. Destroying it completes every waiting signal without running the work; the
// running work finishes on its own. UI thread only.
class ImportScheduler {
public:
    // One chunk: called once, when its turn comes.
    using Work = std::function<Task<void>()>;

    ImportScheduler();
    ~ImportScheduler();
    ImportScheduler(const ImportScheduler&) = delete;
    ImportScheduler& operator=(const ImportScheduler&) = delete;

    // Queues `work` for the tab and returns the chunk's completion signal. The drain loop starts
    // at once if it is idle, so a first chunk runs up to its first suspension inside this call.
    Task<void> runChunk(const QString& tabId, Work work);

    // Drops the tab's chunks that have not started and completes their signals; a running chunk
    // of the tab is not interrupted. Other tabs keep their turns.
    void cancelTab(const QString& tabId);

private:
    struct Core;
    static Task<void> _pump(std::shared_ptr<Core> core);

    std::shared_ptr<Core> m_core;
};

} // namespace zorvek
