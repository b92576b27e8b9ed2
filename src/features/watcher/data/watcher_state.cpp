/*
 * Builds a changed copy of a WatcherState: each field given in the changes replaces the old one,
 * and a clear flag wins over a value given beside it.
 */
#include "features/watcher/data/watcher_state.h"

namespace zorvek {

WatcherState WatcherState::copyWith(const WatcherStateChanges& changes) const {
    WatcherState next = *this;
    if (changes.clearWatchedFolder)
        next.watchedFolder.reset();
    else if (changes.watchedFolder)
        next.watchedFolder = changes.watchedFolder;
    if (changes.files)
        next.files = *changes.files;
    if (changes.isWatching)
        next.isWatching = *changes.isWatching;
    if (changes.clearError)
        next.error.reset();
    else if (changes.error)
        next.error = changes.error;
    return next;
}

} // namespace zorvek
