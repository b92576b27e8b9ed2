#pragma once

#include "core/network/http_failure_kind.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zorvek {

// What came of one HTTP request. An answer with a status from 200 to 299 is a success; any other
// status is a failure of kind badResponse that still carries the answer (status and body). A
// failure without an answer (refused, timed out, cancelled) has no status.
struct HttpResponse {
    std::optional<int> status;
    QByteArray body;
    QByteArray contentType;
    std::optional<HttpFailureKind> failure;
    // The transport's own description of the failure, without the request's query.
    QString failureMessage;

    bool isSuccess() const { return !failure.has_value(); }
    bool hasAnswer() const { return status.has_value(); }
};

} // namespace zorvek
