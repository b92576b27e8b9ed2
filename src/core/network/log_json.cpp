/*
 * Masks passwords before JSON reaches the log. withPasswordsWithheld walks objects and arrays
 * recursively and replaces the value of each member named exactly "password" (case-sensitive),
 * whatever its type, with the redactor's withheld text. jsonForLog dumps the masked copy.
 */
#include "core/network/log_json.h"

#include "core/logging/log_redactor.h"

namespace zorvek {

nlohmann::json withPasswordsWithheld(nlohmann::json value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (key == "password")
                member = LogRedactor::withheld.toString().toStdString();
            else
                member = withPasswordsWithheld(std::move(member));
        }
    } else if (value.is_array()) {
        for (auto& element : value)
            element = withPasswordsWithheld(std::move(element));
    }
    return value;
}

QString jsonForLog(const nlohmann::json& value, int indent) {
    return QString::fromStdString(withPasswordsWithheld(value).dump(
        indent, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace zorvek
