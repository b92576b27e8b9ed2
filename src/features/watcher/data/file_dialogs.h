#pragma once

#include "core/async/task.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zorvek {

// The platform's file and folder choosers, as the watcher uses them. Both wait for the user and
// answer nothing when the dialog is cancelled. Paths come back with the platform's separators.
// The GUI provides the real dialogs; tests and the command line provide lists of paths.
class FileDialogs {
public:
    // One chosen file: its path and its name as the dialog reports it.
    struct ChosenFile {
        QString path;
        QString name;

        bool operator==(const ChosenFile&) const = default;
    };

    virtual ~FileDialogs() = default;

    // Several files may be chosen; only files whose extension is one of `extensions` ("jpg",
    // without the dot) are offered. The files in the order the dialog returns them.
    virtual Task<std::optional<QList<ChosenFile>>> pickFiles(QString title,
                                                             QStringList extensions) = 0;
    // One folder.
    virtual Task<std::optional<QString>> pickFolder(QString title) = 0;
};

} // namespace zorvek
