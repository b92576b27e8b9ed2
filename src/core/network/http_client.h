#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "core/network/http_request.h"
#include "core/network/http_response.h"
#include "core/network/http_timeouts.h"

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace zorvek {

// Runs before every request of a client and may change it (add credentials). It is awaited, so
// it may itself make network calls; it runs with the request about to go out.
using RequestHook = std::function<Task<void>(HttpRequest&)>;

// An HTTP client on Qt Network: full addresses (no base), optional connect and receive
// time-outs, an optional request hook. It never throws for what happens on the wire: refusals,
// time-outs and failing statuses all come back as an HttpResponse (see there). Redirects are
// followed unless they lead from https to http. A POST or PATCH is sent at most once: when its
// connection closes before any answer it fails as a connection error, where Qt on its own would
// send it again (see SingleSendBody), since the server may have acted on it already.
//
// UI thread only. A client destroyed while a hook of one of its calls is still waiting ends that
// call as cancelled; a call waiting for its answer ends with the reply's destruction.
class HttpClient {
public:
    explicit HttpClient(HttpTimeouts timeouts = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpTimeouts& timeouts() const noexcept { return m_timeouts; }
    void setRequestHook(RequestHook hook);

    // Sends the request (after the hook) and completes with the answer or the failure. Throws
    // only what the hook throws.
    Task<HttpResponse> send(HttpRequest request);

private:
    HttpTimeouts m_timeouts;
    RequestHook m_hook;
    std::unique_ptr<QNetworkAccessManager> m_network;
    Lifetime m_lifetime;
};

} // namespace zorvek
