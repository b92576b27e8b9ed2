/*
 * Turns a stored Tab row into a TabModel value and derives edited copies of it. fromRow copies
 * each column across, turning createdAt from epoch milliseconds into a QDateTime. copyWith starts
 * from a full copy and overwrites only the fields whose Changes member is set, so tabId,
 * accountId, watchedFolder and createdAt always carry over.
 */
#include "features/workspace/data/models/tab_model.h"

#include "core/local/tab.h"

namespace zorvek {

TabModel TabModel::fromRow(const Tab& row) {
    return TabModel{.tabId = row.tabId,
                    .accountId = row.accountId,
                    .eventTarget = row.eventTarget,
                    .watchedFolder = row.watchedFolder,
                    .albumName = row.albumName,
                    .sectionName = row.sectionName,
                    .sectionId = row.sectionId,
                    .createdAt = QDateTime::fromMSecsSinceEpoch(row.createdAt),
                    .viewMode = row.viewMode};
}

TabModel TabModel::copyWith(const Changes& changes) const {
    TabModel next = *this;
    if (changes.albumName)
        next.albumName = changes.albumName;
    if (changes.eventTarget)
        next.eventTarget = changes.eventTarget;
    if (changes.sectionId)
        next.sectionId = changes.sectionId;
    if (changes.sectionName)
        next.sectionName = changes.sectionName;
    // viewMode is a plain QString, so the optional is unwrapped here, and the text is taken as
    // given without any check against "grid" or "list".
    if (changes.viewMode)
        next.viewMode = *changes.viewMode;
    return next;
}

} // namespace zorvek
