#pragma once

#include "features/workspace/data/models/view_mode.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace zorvek {

struct Tab;

// One workspace tab: its album (and section), its watch folder and how its photos are shown.
// An immutable value.
struct TabModel {
    // The fields that copyWith can change; an absent member keeps the field. No field can be set
    // back to absent: clearing is done with "".
    struct Changes {
        std::optional<QString> albumName;
        std::optional<QString> eventTarget;
        std::optional<QString> sectionId;
        std::optional<QString> sectionName;
        std::optional<QString> viewMode;
    };

    // A version-4 UUID in its 36-character text form; never changes.
    QString tabId;
    QString accountId;
    // The album's id; absent or "" when none is chosen.
    std::optional<QString> eventTarget;
    std::optional<QString> watchedFolder;
    std::optional<QString> albumName;
    std::optional<QString> sectionName;
    std::optional<QString> sectionId;
    // Local time, to the millisecond.
    QDateTime createdAt;
    // "grid" or "list"; see viewModeFromText for anything else.
    QString viewMode = viewModeText(ViewMode::list);

    // Field by field; created_at (milliseconds since the epoch) becomes a local date-time.
    static TabModel fromRow(const Tab& row);

    TabModel copyWith(const Changes& changes) const;
    ViewMode mode() const { return viewModeFromText(viewMode); }

    bool operator==(const TabModel&) const = default;
};

} // namespace zorvek
