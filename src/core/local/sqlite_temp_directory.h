#pragma once

#include <QString>

namespace zorvek {

// Points SQLite's temporary files (large sorts, temporary tables) at `folder`, the user's own
// temp folder. SQLite reads the setting without a lock, so it may change only before the first
// connection of the process: the first call sets it and later calls change nothing. Returns the
// folder in effect ("" when SQLite chooses its own).
QString useSqliteTempDirectory(const QString& folder);

} // namespace zorvek
