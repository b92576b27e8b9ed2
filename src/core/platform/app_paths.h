#pragma once

#include <QString>

#include <optional>

namespace zorvek {

// The folders the program reads and writes. A plain value: main() asks the OS once through
// fromSystem(); tests build one from temporary folders so nothing touches the real home.
struct AppPaths {
    // Where photographers keep their files. Empty when the OS cannot name it, which callers
    // report instead of guessing a folder.
    std::optional<QString> documents;
    QString temp;
    // Per-user folder of this program: preferences, key file, logs, lock file.
    QString data;

    static AppPaths fromSystem();

    QString preferencesFile() const;
    QString keyFile() const;
    QString logFolder() const;
    QString lockFile() const;

    // Creates the data folder (owner-only access where the file system has modes) if needed.
    bool ensureDataFolder() const;
};

// The installation's system-wide configuration file, looked at when none lies beside the
// program; empty where an installation keeps it beside the program only.
QString systemConfigFile();

// Creates `path` and its parents; the last level is made accessible to its owner only, because
// the folders this program creates hold secrets.
bool makePrivateFolder(const QString& path);

} // namespace zorvek
