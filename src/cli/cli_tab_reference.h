#pragma once

#include "features/workspace/data/models/tab_model.h"

#include <QList>
#include <QString>

#include <variant>

namespace zorvek {

// How a command names a tab: by its position in the tabs listing (1 is the first), by its id, or
// by the start of its id when no other tab's id starts the same way. A number is a position; one
// of 8 digits or more with no tab at that position is tried as the start of an id.
class CliTabReference {
public:
    // The index of the tab in `tabs`, or the sentence that says why `reference` names none.
    static std::variant<qsizetype, QString> find(const QList<TabModel>& tabs,
                                                 const QString& reference);

    // How listings show a tab's album: "Album / Section", or "(no album)".
    static QString albumLabel(const TabModel& tab);
};

} // namespace zorvek
