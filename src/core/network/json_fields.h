#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// Strict readers for members of service answers. "Required" members must be present, not null
// and of the named JSON type; "nullable" ones may also be absent or null. An integer is a JSON
// number without a fraction part as written (5.5 and 5.0 are not integers). Every reader throws
// JsonDecodeError naming the member when the value does not fit.
namespace zorvek::jsonFields {

// `value` itself, which must be an object; `what` names it in the error.
const nlohmann::json& expectObject(const nlohmann::json& value, std::string_view what);

// The member, or nullptr when absent. `object` must be an object.
const nlohmann::json* find(const nlohmann::json& object, std::string_view key);

QString requiredString(const nlohmann::json& object, std::string_view key);
bool requiredBool(const nlohmann::json& object, std::string_view key);
qint64 requiredInteger(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requiredObject(const nlohmann::json& object, std::string_view key);

std::optional<QString> nullableString(const nlohmann::json& object, std::string_view key);
// nullptr when absent or null.
const nlohmann::json* nullableObject(const nlohmann::json& object, std::string_view key);
const nlohmann::json* nullableArray(const nlohmann::json& object, std::string_view key);

// The member's text when it is a string; absent for anything else (never throws for the type).
std::optional<QString> stringIfText(const nlohmann::json& object, std::string_view key);

// A value as a message shows it: text as it is, anything else as compact JSON.
QString textOf(const nlohmann::json& value);

} // namespace zorvek::jsonFields
