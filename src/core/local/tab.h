#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace zorvek {

// One row of "tabs". Times are whole milliseconds since the Unix epoch.
struct Tab {
    QString tabId;
    QString accountId;
    std::optional<QString> eventTarget;
    std::optional<QString> watchedFolder;
    std::optional<QString> albumName;
    std::optional<QString> sectionName;
    std::optional<QString> sectionId;
    qint64 createdAt = 0;
    QString viewMode;

    bool operator==(const Tab&) const = default;
    // For diagnostics only: "Tab(tabId: ..., ..., viewMode: list)".
    QString toString() const;
};

} // namespace zorvek
