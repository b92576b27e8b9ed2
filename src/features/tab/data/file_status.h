#pragma once

namespace zorvek {

// Where a photo of a tab stands with respect to the tab's current album.
enum class FileStatus {
    pending,   // known and not (yet) uploaded into the current album, or no album chosen
    uploading, // has a waiting or running upload task; only ever set on copies the dashboard shows
    done,      // uploaded into the current album
    failed,    // the last upload into the current album failed
};

} // namespace zorvek
