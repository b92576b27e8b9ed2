/*
 * Forwards each dialog request to the dialogs attached at the time of the call; with none attached
 * it logs the request's title and answers nothing, as a cancelled dialog would.
 */
#include "features/watcher/data/file_dialogs_relay.h"

#include "core/logging/log.h"

#include <utility>

namespace zorvek {

namespace {

// One Log object, made on first use, serves every unattached request.
void logUnattached(const QString& title) {
    static const Log log(u"WatcherController");
    log.info(QStringLiteral("\"%1\" has no dialog to show yet; nothing was chosen").arg(title));
}

} // namespace

Task<std::optional<QList<FileDialogs::ChosenFile>>>
FileDialogsRelay::pickFiles(QString title, QStringList extensions) {
    if (!m_target) {
        logUnattached(title);
        co_return std::nullopt;
    }
    auto picking = m_target->pickFiles(std::move(title), std::move(extensions));
    co_return co_await std::move(picking);
}

Task<std::optional<QString>> FileDialogsRelay::pickFolder(QString title) {
    if (!m_target) {
        logUnattached(title);
        co_return std::nullopt;
    }
    auto picking = m_target->pickFolder(std::move(title));
    co_return co_await std::move(picking);
}

} // namespace zorvek
