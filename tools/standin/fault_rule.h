#pragma once

#include "json.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace zorvek::standin {

// One injected fault: which requests it catches and what happens to them.
struct FaultRule {
    enum class Kind {
        delay,             // wait delayMs, then answer normally
        status,            // answer status with body instead of the route
        drop,              // close the connection without answering
        dropAfterHandling, // let the route act (register, create), then close without answering
        malformed,         // answer status (200 by default) with a body that is not valid JSON
        slowBody, // answer normally, but write the body chunkBytes at a time, intervalMs apart
    };

    int id = 0;
    QByteArray method; // empty: every method
    QString path;      // "/api/v3/media/link", or a prefix ending in "*" ("/api/v3/*")
    Kind kind = Kind::delay;
    int delayMs = 0; // waited before any kind acts
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    int chunkBytes = 0;
    int intervalMs = 0;
    std::optional<int> remaining; // requests it still catches; none: until cleared
    int hits = 0;                 // requests it has caught so far

    bool matches(QByteArrayView requestMethod, QStringView requestPath) const;
    Json toJson() const;

    // Reads an admin request such as {"path": "/user/single", "kind": "status", "status": 503,
    // "body": {"message": "down"}}; a sentence naming the bad member otherwise.
    static std::variant<FaultRule, QString> fromJson(const Json& document);
};

} // namespace zorvek::standin
