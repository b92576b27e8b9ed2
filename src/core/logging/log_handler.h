#pragma once

#include "core/logging/log_options.h"

#include <QString>

namespace zorvek {

// Installs the process's one Qt message handler. Every message, whether from a named Log,
// consoleLine(), Qt itself or a plain qWarning(), is redacted (see LogRedactor) and then written
//   to stderr:   "<time> <LEVEL> <name>: <message>", console lines as written;
//   to the file: "<time> <LEVEL> <name>: <message>", console lines as "<time> <LEVEL> <line>".
// A log file that cannot be opened costs one warning on stderr and nothing else. May be called
// again to change the options; safe to log from any thread meanwhile.
// Returns whether the log file is open.
bool installLogging(const LogOptions& options);

// Restores the handler that was in place before installLogging() and closes the file.
void shutdownLogging();

// "<AppLocalDataLocation>/logs/zorvek-uploader.log"; needs the application's name to be set.
QString defaultLogFilePath();

} // namespace zorvek
