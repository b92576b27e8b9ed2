#pragma once

#include "features/tab/data/detected_file.h"

#include <QList>
#include <QString>

#include <optional>

namespace zorvek {

// The fields WatcherState::copyWith may change. A member left empty keeps the field; the two
// flags clear a field whatever value is given beside them.
struct WatcherStateChanges {
    std::optional<QString> watchedFolder;
    std::optional<QList<DetectedFile>> files;
    std::optional<bool> isWatching;
    std::optional<QString> error;
    bool clearError = false;
    bool clearWatchedFolder = false;
};

// One tab's photo list and what surrounds it. The default value (no files, not watching, no
// folder, no error) stands in wherever the watcher needs a state before it has one.
struct WatcherState {
    std::optional<QString> watchedFolder; // the tab's watch folder, as stored in its row
    QList<DetectedFile> files;            // newest first; a path appears at most once
    bool isWatching = false;              // the tab is started: new photos are queued at once
    std::optional<QString> error;         // the last failed folder operation, for the banner

    WatcherState copyWith(const WatcherStateChanges& changes) const;

    // Photos compare by path only (DetectedFile's identity), so two states with the same photos
    // in other upload states are equal.
    bool operator==(const WatcherState&) const = default;
};

} // namespace zorvek
