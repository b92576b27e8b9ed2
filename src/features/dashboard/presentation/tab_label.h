#pragma once

#include <QString>

namespace zorvek {

struct TabModel;

// The tab's text in the strip: "Album - Section" when both are named, the album alone when only
// it is, otherwise "New tab". A section without an album is not shown.
QString tabLabel(const TabModel& tab);

} // namespace zorvek
