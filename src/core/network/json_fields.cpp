/*
 * Implements the strict member readers. Each one looks its key up with find, checks the JSON type
 * and, on a mismatch, calls wrongType, which throws a JsonDecodeError telling a missing member
 * apart from one of the wrong type and showing the offending value as compact JSON. The nullable
 * readers treat absent and null alike and throw only for another type, while stringIfText never
 * throws for the type.
 */
#include "core/network/json_fields.h"

#include "core/network/json_decode_error.h"

#include <cstdint>
#include <limits>
#include <string>

namespace zorvek::jsonFields {

namespace {

// Wraps the key in double quotes for messages, e.g. id becomes "id"; the key itself is not
// escaped.
std::string quoted(std::string_view key) {
    return '"' + std::string(key) + '"';
}

// A null pointer means the member is absent, giving e.g. missing member "id" (an integer);
// otherwise the value is dumped on one line, with invalid UTF-8 replaced instead of making dump
// throw.
[[noreturn]] void wrongType(std::string_view key, const char* expected,
                            const nlohmann::json* value) {
    if (value == nullptr)
        throw JsonDecodeError("missing member " + quoted(key) + " (" + expected + ")");
    throw JsonDecodeError("member " + quoted(key) + " must be " + expected + ", got " +
                          value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Precondition: value is a string, since get_ref throws for any other type; every caller checks
// is_string first.
QString text(const nlohmann::json& value) {
    return QString::fromStdString(value.get_ref<const std::string&>());
}

} // namespace

const nlohmann::json& expectObject(const nlohmann::json& value, std::string_view what) {
    if (!value.is_object())
        throw JsonDecodeError(std::string(what) + " must be an object, got " +
                              value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return value;
}

// On a value that is not an object, nlohmann::json's find returns end(), so such input yields
// nullptr here rather than an exception.
const nlohmann::json* find(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

QString requiredString(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || !value->is_string())
        wrongType(key, "text", value);
    return text(*value);
}

bool requiredBool(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || !value->is_boolean())
        wrongType(key, "a flag", value);
    return value->get<bool>();
}

// is_number_integer is true for signed and unsigned JSON integers alike and false for 5.0, which
// the parser stores as a float. An unsigned value above qint64's maximum, e.g.
// 9223372036854775808, would not fit get<qint64>, so it is refused as out of range.
qint64 requiredInteger(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || !(value->is_number_integer()))
        wrongType(key, "an integer", value);
    if (value->is_number_unsigned() &&
        value->get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
        wrongType(key, "an integer in range", value);
    return value->get<qint64>();
}

const nlohmann::json& requiredObject(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || !value->is_object())
        wrongType(key, "an object", value);
    return *value;
}

// Absent and null both give nullopt, while an empty string gives an empty QString, not nullopt.
std::optional<QString> nullableString(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        wrongType(key, "text or null", value);
    return text(*value);
}

const nlohmann::json* nullableObject(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || value->is_null())
        return nullptr;
    if (!value->is_object())
        wrongType(key, "an object or null", value);
    return value;
}

const nlohmann::json* nullableArray(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || value->is_null())
        return nullptr;
    if (!value->is_array())
        wrongType(key, "a list or null", value);
    return value;
}

std::optional<QString> stringIfText(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = find(object, key);
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    return text(*value);
}

// A string is shown without quotes, e.g. abc, while 5 or {"a":1} come out as compact JSON.
QString textOf(const nlohmann::json& value) {
    if (value.is_string())
        return text(value);
    return QString::fromStdString(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace zorvek::jsonFields
