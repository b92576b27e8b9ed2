#pragma once

#include "features/watcher/data/file_dialogs.h"

namespace zorvek {

// The dialogs the application hands out before its window exists: it passes each request on to
// the dialogs attached last, and answers nothing (as a cancelled dialog would) while none are
// attached, so a controller made early keeps one reference that works once the GUI is up.
// UI thread only.
class FileDialogsRelay final : public FileDialogs {
public:
    // Not owned; attach nullptr before `target` goes away.
    void attach(FileDialogs* target) noexcept { m_target = target; }
    bool isAttached() const noexcept { return m_target != nullptr; }

    Task<std::optional<QList<ChosenFile>>> pickFiles(QString title,
                                                     QStringList extensions) override;
    Task<std::optional<QString>> pickFolder(QString title) override;

private:
    FileDialogs* m_target = nullptr;
};

} // namespace zorvek
