#pragma once

#include "core/async/task.h"
#include "core/network/api_response.h"
#include "core/network/multipart_form.h"
#include "core/network/query_parameters.h"

#include <QByteArray>
#include <QUrl>

#include <exception>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <variant>

namespace zorvek {

class HttpClient;

// Turns the decoded body of a successful answer (object, array, text, number or null) into the
// payload. Throwing rejects the answer: the call then ends as a client error.
template <typename T>
using ResponseParser = std::function<T(const nlohmann::json& body)>;

// A POST body: a JSON value sent as application/json, or a multipart form.
using RequestBody = std::variant<nlohmann::json, MultipartForm>;

// Every call to the service's gateway. Each call goes through the shared client (whose request
// hook adds the credentials), writes its request line and its outcome line to the "ApiService"
// log, and completes with an ApiResponse: it never throws. Stateless; any number of calls may
// run at once. UI thread only; the client must outlive the calls.
class ApiService {
public:
    explicit ApiService(HttpClient& client);

    template <typename T>
    Task<ApiResponse<T>> get(QUrl address, ResponseParser<T> parse,
                             std::optional<QueryParameters> query = std::nullopt) {
        // Every task is made before it is awaited: g++ 12 destroys temporaries of a co_await
        // expression twice.
        Task<Exchange> exchanging = exchange("GET", address, std::move(query), std::nullopt);
        Exchange outcome = co_await std::move(exchanging);
        co_return conclude<T>("GET", address, std::move(outcome), parse);
    }

    template <typename T>
    Task<ApiResponse<T>> post(QUrl address, RequestBody body, ResponseParser<T> parse) {
        Task<Exchange> exchanging = exchange("POST", address, std::nullopt, std::move(body));
        Exchange outcome = co_await std::move(exchanging);
        co_return conclude<T>("POST", address, std::move(outcome), parse);
    }

private:
    // The untyped part of a call: the decoded body of a success, or the failure's envelope.
    struct Exchange {
        int code = 0;
        nlohmann::json body;
        std::optional<ApiResponse<std::monostate>> failure;
    };

    Task<Exchange> exchange(QByteArray method, QUrl address, std::optional<QueryParameters> query,
                            std::optional<RequestBody> body);

    template <typename T>
    static ApiResponse<T> conclude(const QByteArray& method, const QUrl& address, Exchange outcome,
                                   const ResponseParser<T>& parse) {
        if (outcome.failure)
            return outcome.failure->template withoutData<T>();
        try {
            return ApiResponse<T>::success(outcome.code, parse(outcome.body));
        } catch (...) {
            logLocalFailure(method, address, std::current_exception());
            return ApiResponse<T>::clientError();
        }
    }

    static void logLocalFailure(const QByteArray& method, const QUrl& address,
                                std::exception_ptr error);

    HttpClient& m_client;
};

} // namespace zorvek
