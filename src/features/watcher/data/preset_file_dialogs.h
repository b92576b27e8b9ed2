#pragma once

#include "features/watcher/data/file_dialogs.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zorvek {

// Dialogs whose answers are known in advance, for the command line: every file request chooses
// the preset files that the request's extension filter offers (none offered answers nothing, as
// a cancelled dialog does), named after their last path piece; every folder request chooses the
// preset folder, or nothing when there is none.
class PresetFileDialogs final : public FileDialogs {
public:
    PresetFileDialogs(QStringList files, std::optional<QString> folder)
        : m_files(std::move(files))
        , m_folder(std::move(folder)) {}

    Task<std::optional<QList<ChosenFile>>> pickFiles(QString title,
                                                     QStringList extensions) override;
    Task<std::optional<QString>> pickFolder(QString title) override;

private:
    QStringList m_files;
    std::optional<QString> m_folder;
};

} // namespace zorvek
