#pragma once

#include <QString>

namespace zorvek {

// Makes a new folder with a name nobody could have guessed inside `parent` (`prefix` followed by
// random characters), that only the current user may enter: mode 0700 where permissions are
// POSIX modes; on Windows it inherits the per-user temporary folder's access list. It stays when
// the program ends (the caller removes it when it is no longer needed). Throws
// std::runtime_error when it cannot be made.
QString makePrivateFolder(const QString& parent, const QString& prefix);

} // namespace zorvek
