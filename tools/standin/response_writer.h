#pragma once

#include "core/async/task.h"
#include "http_response.h"

#include <QPointer>
#include <QTcpSocket>

namespace zorvek::standin {

// How the body of an answer goes out: all at once, or in chunks with a pause between them.
struct BodyPacing {
    int chunkBytes = 0; // 0: all at once
    int intervalMs = 0;
};

// Writes the status line, the headers and the body of `response` on `socket`. A close-delimited
// answer, or one to a request that asked for "Connection: close", closes the connection after
// the body. Stops quietly when the client goes away.
Task<void> writeResponse(QPointer<QTcpSocket> socket, HttpResponse response, bool closeAfter,
                         BodyPacing pacing);

} // namespace zorvek::standin
