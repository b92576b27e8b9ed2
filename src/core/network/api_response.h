#pragma once

#include "core/network/api_error_type.h"
#include "core/network/api_messages.h"

#include <QString>
#include <QStringList>

#include <concepts>
#include <nlohmann/json.hpp>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>

namespace zorvek {

namespace detail {

template <typename T>
inline constexpr bool alwaysFalse = false;

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// How a payload shows inside the text form of an envelope.
template <typename T>
QString describeApiData(const T& value) {
    if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_arithmetic_v<T>) {
        return QString::number(value);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
        return QString::fromStdString(
            value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } else if constexpr (IsOptional<T>::value) {
        return value ? describeApiData(*value) : QStringLiteral("null");
    } else if constexpr (requires {
                             { value.toString() } -> std::convertible_to<QString>;
                         }) {
        return value.toString();
    } else if constexpr (std::ranges::range<T>) {
        QStringList items;
        for (const auto& item : value)
            items << describeApiData(item);
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    } else {
        static_assert(alwaysFalse<T>, "give the payload type a toString()");
    }
}

} // namespace detail

// The outcome of one gateway call: the HTTP status (0 when no answer came or the failure was
// local), the parsed payload on success, and on failure a sentence fit for the user with the
// class of the failure. Callers decide success on the code alone.
template <typename T>
struct ApiResponse {
    int code = 0;
    std::optional<T> data;
    std::optional<QString> errorMessage;
    std::optional<ApiErrorType> errorType;

    bool isSuccess() const { return code >= 200 && code < 300; }

    static ApiResponse success(int code, std::optional<T> data) {
        return ApiResponse{.code = code, .data = std::move(data)};
    }
    static ApiResponse clientError() {
        return ApiResponse{.errorMessage = QString(apiMessages::clientError),
                           .errorType = ApiErrorType::client};
    }
    static ApiResponse networkError() {
        return ApiResponse{.errorMessage = QString(apiMessages::networkError),
                           .errorType = ApiErrorType::network};
    }
    static ApiResponse serverError(int code, QString message) {
        return ApiResponse{
            .code = code, .errorMessage = std::move(message), .errorType = ApiErrorType::server};
    }

    // The same failure (or a success without payload) for another payload type.
    template <typename U>
    ApiResponse<U> withoutData() const {
        return ApiResponse<U>{.code = code, .errorMessage = errorMessage, .errorType = errorType};
    }

    // "ApiResponse(code: 404, isSuccess: false, errorType: ApiErrorType.server, data: null,
    // errorMessage: Not found)"
    QString toString() const {
        const QString null = QStringLiteral("null");
        return QStringLiteral("ApiResponse(code: %1, isSuccess: %2, errorType: %3, data: %4, "
                              "errorMessage: %5)")
            .arg(QString::number(code),
                 isSuccess() ? QStringLiteral("true") : QStringLiteral("false"),
                 errorType ? apiErrorTypeName(*errorType) : null,
                 data ? detail::describeApiData(*data) : null, errorMessage.value_or(null));
    }

    bool operator==(const ApiResponse&) const = default;
};

} // namespace zorvek
