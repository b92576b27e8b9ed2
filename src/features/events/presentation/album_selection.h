#pragma once

#include "features/events/data/section_summary.h"

#include <QString>

namespace zorvek {

// The upload target chosen in the album picker: one section of one album.
struct AlbumSelection {
    QString albumName;
    QString eventId; // the album's id, what a tab stores as its target
    SectionSummary section;

    bool operator==(const AlbumSelection&) const = default;
};

} // namespace zorvek
