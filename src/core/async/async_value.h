#pragma once

#include "core/async/async_error.h"

#include <optional>
#include <utility>

namespace zorvek {

// The state of something that is fetched or computed asynchronously: loading, data or error.
//
// A loading or error state may carry the value of the state it replaced (withPrevious), so that
// what was on show stays available while a reload runs or after it failed: value() gives the
// data of a data state and the carried value of the others. An immutable value; every change
// makes a new one.
template <typename T>
class AsyncValue {
public:
    enum class Kind { loading, data, error };

    static AsyncValue loading() { return AsyncValue(Kind::loading, std::nullopt, std::nullopt); }
    static AsyncValue data(T value) {
        return AsyncValue(Kind::data, std::move(value), std::nullopt);
    }
    static AsyncValue error(AsyncError error) {
        return AsyncValue(Kind::error, std::nullopt, std::move(error));
    }
    static AsyncValue error(std::exception_ptr exception) {
        return error(AsyncError::from(std::move(exception)));
    }

    // This loading or error state carrying the value `previous` holds (its data or what it
    // carried itself); a data state, or a `previous` without a value, changes nothing.
    AsyncValue withPrevious(const AsyncValue& previous) const {
        if (m_kind == Kind::data || !previous.m_value)
            return *this;
        return AsyncValue(m_kind, previous.m_value, m_error);
    }

    Kind kind() const noexcept { return m_kind; }
    bool isLoading() const noexcept { return m_kind == Kind::loading; }
    bool hasData() const noexcept { return m_kind == Kind::data; }
    bool hasError() const noexcept { return m_kind == Kind::error; }

    // The data, or the value carried by a loading or error state; nullptr when there is none.
    const T* value() const noexcept { return m_value ? &*m_value : nullptr; }
    // The failure of an error state; nullptr otherwise.
    const AsyncError* error() const noexcept { return m_error ? &*m_error : nullptr; }

    // Moves the value out, for an owner that puts a new state in place right after: storage the
    // value shares with no copy handed out earlier is then changed without being copied.
    std::optional<T> takeValue() && { return std::move(m_value); }

    bool operator==(const AsyncValue&) const = default;

private:
    AsyncValue(Kind kind, std::optional<T> value, std::optional<AsyncError> error)
        : m_kind(kind)
        , m_value(std::move(value))
        , m_error(std::move(error)) {}

    Kind m_kind;
    std::optional<T> m_value;
    std::optional<AsyncError> m_error;
};

} // namespace zorvek
