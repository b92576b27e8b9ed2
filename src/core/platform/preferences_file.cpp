/*
 * Converts preferences to and from the text of one JSON object. read() parses without exceptions,
 * requires an object, and turns each member into a boolean, integer, floating-point or string
 * value; a single unusable member rejects the whole file, with the reason returned as text.
 * write() emits the values as an indented object followed by a newline.
 */
#include "core/platform/preferences_file.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace zorvek::preferencesFile {

namespace {

using nlohmann::json;

std::optional<PreferenceValue> fromJson(const json& item) {
    switch (item.type()) {
    case json::value_t::boolean:
        return PreferenceValue(item.get<bool>());
    case json::value_t::number_integer:
        return PreferenceValue(static_cast<qint64>(item.get<std::int64_t>()));
    // Unsigned numbers above qint64's maximum, such as 2^63, would wrap when cast, so they count
    // as unusable.
    case json::value_t::number_unsigned: {
        const auto number = item.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return PreferenceValue(static_cast<qint64>(number));
    }
    case json::value_t::number_float:
        return PreferenceValue(item.get<double>());
    case json::value_t::string:
        return PreferenceValue(QString::fromStdString(item.get<std::string>()));
    // Null, arrays and nested objects have no preference type and are rejected.
    default:
        return std::nullopt;
    }
}

json toJson(const PreferenceValue& value) {
    return std::visit(
        [](const auto& held) -> json {
            using T = std::decay_t<decltype(held)>;
            // QString becomes UTF-8 std::string and qint64 a signed JSON integer; the remaining
            // alternatives convert as they are.
            if constexpr (std::is_same_v<T, QString>)
                return held.toStdString();
            else if constexpr (std::is_same_v<T, qint64>)
                return static_cast<std::int64_t>(held);
            else
                return held;
        },
        value);
}

} // namespace

std::variant<PreferencesStore::Values, QString> read(const QByteArray& bytes) {
    // With a null callback and exceptions disabled, invalid input yields a discarded value instead
    // of throwing.
    const json document = json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (document.is_discarded())
        return QStringLiteral("it is not valid JSON");
    if (!document.is_object())
        return QStringLiteral("it does not hold a JSON object");
    PreferencesStore::Values values;
    for (const auto& [key, item] : document.items()) {
        auto value = fromJson(item);
        // One unusable member rejects the whole file rather than loading the others.
        if (!value) {
            return QStringLiteral("the value of \"%1\" is not a string, number or boolean")
                .arg(QString::fromStdString(key));
        }
        values.insert_or_assign(QString::fromStdString(key), std::move(*value));
    }
    return values;
}

QByteArray write(const PreferencesStore::Values& values) {
    // nlohmann::json keeps object keys in a std::map, so members come out sorted by key.
    json document = json::object();
    for (const auto& [key, value] : values)
        document[key.toStdString()] = toJson(value);
    // Indent of two spaces, non-ASCII text kept as UTF-8, and invalid UTF-8 replaced instead of
    // throwing.
    return QByteArray::fromStdString(document.dump(2, ' ', false, json::error_handler_t::replace) +
                                     '\n');
}

} // namespace zorvek::preferencesFile
