#pragma once

#include "features/workspace/data/models/tab_model.h"

#include <QList>

#include <optional>

namespace zorvek {

// The signed-in account's tabs in display order and the index of the tab on show. An immutable
// value; the empty workspace is no tabs with index 0.
struct WorkspaceState {
    struct Changes {
        std::optional<QList<TabModel>> tabs;
        std::optional<qsizetype> activeIndex;
    };

    QList<TabModel> tabs;
    qsizetype activeIndex = 0;

    WorkspaceState copyWith(Changes changes) const {
        return WorkspaceState{.tabs = changes.tabs ? std::move(*changes.tabs) : tabs,
                              .activeIndex = changes.activeIndex.value_or(activeIndex)};
    }

    bool operator==(const WorkspaceState&) const = default;
};

} // namespace zorvek
