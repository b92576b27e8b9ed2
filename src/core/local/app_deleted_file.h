#pragma once

#include <QString>

namespace zorvek {

// One row of "app_deleted_files": a photo the user removed from a tab.
struct AppDeletedFile {
    QString filePath;
    QString tabId;

    bool operator==(const AppDeletedFile&) const = default;
    // For diagnostics only: "AppDeletedFile(filePath: ..., tabId: ...)".
    QString toString() const;
};

} // namespace zorvek
