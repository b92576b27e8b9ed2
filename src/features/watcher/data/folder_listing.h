#pragma once

#include <QString>
#include <QStringList>

namespace zorvek {

// The files directly inside one folder (subfolders are not entered), listed synchronously, or
// why the folder could not be listed. Used for the watch folder, whose scan tells a user who
// lacks access apart from a folder that is gone.
struct FolderListing {
    enum class Failure { none, accessDenied, other };

    QStringList files;               // full paths with the platform's separators, listing order
    Failure failure = Failure::none; // why the listing failed
    QString error;                   // the failure in words, with the folder and the OS reason

    bool ok() const noexcept { return failure == Failure::none; }

    // Regular files (links followed) only; an entry that vanishes while it is listed is skipped.
    static FolderListing of(const QString& folder);
};

} // namespace zorvek
