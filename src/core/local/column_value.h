#pragma once

#include "core/local/sql_value.h"

#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zorvek {

namespace detail {

template <typename U, typename T>
concept BracesInto = !std::is_same_v<std::remove_cvref_t<U>, T> && requires(U && value) {
    T{std::forward<U>(value)};
};

} // namespace detail

// One column of a write record: absent (the statement leaves the column out, so an insert gets
// the column's default and an update keeps the stored value), NULL, or a value:
//
//     TabsCompanion record{.tabId = id,
//                          .watchedFolder = ColumnValue<QString>::null(),
//                          .albumName = QString()};   // "" is a value, not NULL
//
// A default-constructed ColumnValue is absent. A std::optional converts to NULL when it is empty,
// so a field that may be missing is written as it is; std::nullopt alone does not convert, because
// it could mean either "absent" or "NULL".
template <typename T>
class ColumnValue {
public:
    ColumnValue() = default;
    ColumnValue(T value)
        : m_state(State::value)
        , m_value(std::move(value)) {}
    ColumnValue(std::optional<T> value)
        : m_state(value ? State::value : State::null)
        , m_value(std::move(value)) {}
    // Anything T is brace-initialised from without narrowing: a string literal for QString, an
    // int for qint64.
    template <detail::BracesInto<T> U>
    ColumnValue(U&& value)
        : ColumnValue(T{std::forward<U>(value)}) {}

    static ColumnValue absent() { return {}; }
    static ColumnValue null() { return ColumnValue(std::optional<T>()); }

    bool isPresent() const noexcept { return m_state != State::absent; }
    bool isNull() const noexcept { return m_state == State::null; }

    // The present value, or std::nullopt for NULL. Throws std::logic_error when absent.
    const std::optional<T>& value() const {
        if (m_state == State::absent)
            throw std::logic_error("ColumnValue::value() of an absent column");
        return m_value;
    }

    // What an SQL statement binds: std::nullopt when absent.
    std::optional<SqlValue> toSql() const {
        if (m_state == State::absent)
            return std::nullopt;
        if (!m_value)
            return SqlValue{};
        return SqlValue{*m_value};
    }

    bool operator==(const ColumnValue&) const = default;

private:
    enum class State { absent, null, value };

    State m_state = State::absent;
    std::optional<T> m_value;
};

} // namespace zorvek
