/*
 * Builds a tab's strip text from its optional album and section names, treating an absent name and
 * an empty one alike.
 */
#include "features/dashboard/presentation/tab_label.h"

#include "features/workspace/data/models/tab_model.h"

namespace zorvek {

QString tabLabel(const TabModel& tab) {
    const QString album = tab.albumName.value_or(QString());
    const QString section = tab.sectionName.value_or(QString());
    if (!album.isEmpty() && !section.isEmpty())
        return album + QStringLiteral(" - ") + section;
    if (!album.isEmpty())
        return album;
    return QStringLiteral("New tab");
}

} // namespace zorvek
