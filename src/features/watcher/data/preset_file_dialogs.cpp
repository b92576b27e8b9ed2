/*
 * Answers file and folder requests from preset values at once, without waiting for a user.
 */
#include "features/watcher/data/preset_file_dialogs.h"

#include "core/utils/file_utils.h"

namespace zorvek {

Task<std::optional<QList<FileDialogs::ChosenFile>>>
PresetFileDialogs::pickFiles(QString /*title*/, QStringList extensions) {
    QList<ChosenFile> chosen;
    for (const QString& path : m_files) {
        // mid(1) drops the extension's leading dot, so a path ending in ".JPG" matches the filter
        // "jpg", since case is ignored.
        const QString extension = FileUtils::extension(path).mid(1);
        if (extensions.contains(extension, Qt::CaseInsensitive))
            chosen.append(ChosenFile{path, FileUtils::fileName(path)});
    }
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen;
}

Task<std::optional<QString>> PresetFileDialogs::pickFolder(QString /*title*/) {
    co_return m_folder;
}

} // namespace zorvek
