#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace zorvek {

// What a provider's answer handler gives the common browser flow: the value on success, or the
// failure with what the browser page and the app say about it. A silent failure is told by the
// page alone; the app then shows no error.
template <typename T>
struct OAuthOutcome {
    std::optional<T> value;
    std::optional<QString> error;
    std::optional<QString> pageTitle;
    std::optional<QString> pageMessage;
    bool silent = false;

    static OAuthOutcome success(T value) { return {.value = std::move(value)}; }
    static OAuthOutcome failure(QString error, std::optional<QString> pageTitle = std::nullopt,
                                std::optional<QString> pageMessage = std::nullopt,
                                bool silent = false) {
        return {.error = std::move(error),
                .pageTitle = std::move(pageTitle),
                .pageMessage = std::move(pageMessage),
                .silent = silent};
    }
};

} // namespace zorvek
