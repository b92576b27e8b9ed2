#pragma once

#include "core/async/task.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <optional>

namespace zorvek::standin {

// Asks the Auth emulator whether the account an ID token names still exists and is enabled,
// as the Admin SDK's revocation check would (accounts:lookup with the emulator's owner token).
// Without an emulator address every account counts as active.
class AccountLookup {
public:
    enum class Status { active, missing, disabled, unavailable };

    AccountLookup(std::optional<QUrl> emulator, QString projectId);

    Task<Status> status(const QString& uid);

private:
    std::optional<QUrl> m_emulator;
    QString m_projectId;
    QNetworkAccessManager m_network;
};

} // namespace zorvek::standin
