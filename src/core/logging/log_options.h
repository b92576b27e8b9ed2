#pragma once

#include <QString>

namespace zorvek {

// Where installLogging() sends lines.
struct LogOptions {
    // The log file; empty means defaultLogFilePath().
    QString filePath;
    bool writeFile = true;
    bool writeConsole = true;
    // The file is moved aside at this size; this many older files are kept.
    qint64 maxFileBytes = 5 * 1024 * 1024;
    int keptFiles = 3;
};

} // namespace zorvek
