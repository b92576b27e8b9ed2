#pragma once

#include "core/async/task.h"
#include "fault_injector.h"
#include "http_request.h"
#include "http_response.h"
#include "router.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpSocket>

namespace zorvek::standin {

// The HTTP front: turns each request into an HttpRequest, lets an injected fault catch it,
// otherwise asks the router, and writes the answer itself on the connection's socket (which is
// what makes dropped connections and slow bodies possible). Requests on one connection are
// answered in order; clients here never pipeline.
class HttpService : public QAbstractHttpServer {
    Q_OBJECT

public:
    HttpService(const Router& router, FaultInjector& faults, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    Task<void> serve(QPointer<QTcpSocket> socket, HttpRequest request);

    const Router& m_router;
    FaultInjector& m_faults;
};

} // namespace zorvek::standin
