#pragma once

#include "http_request.h"

#include <QString>

#include <chrono>
#include <functional>
#include <variant>

namespace zorvek::standin {

// The gateway's check of a caller: a Firebase ID token in "Authorization: Bearer ..." that was
// issued for the project, has not expired, and names the account given in "FirebaseUID". The
// emulator signs nothing, so signatures are not checked (as the Admin SDK does against it).
class IdTokenVerifier {
public:
    using Clock = std::function<std::chrono::seconds()>; // seconds since the epoch

    explicit IdTokenVerifier(QString projectId, Clock clock = {});

    struct Refusal {
        QString message;
    };
    // The account id, or why the call is refused (answered with 401).
    std::variant<QString, Refusal> verify(const HttpRequest& request) const;

private:
    QString m_projectId;
    Clock m_clock;
};

} // namespace zorvek::standin
