#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace zorvek {

// `value` with the value of every object member named "password", at any depth, replaced by
// "[withheld]".
nlohmann::json withPasswordsWithheld(nlohmann::json value);

// A JSON value as a log line shows it, passwords withheld: indented by two spaces, or on one
// line with `indent` negative. Text that is not valid UTF-8 is shown with replacement marks.
QString jsonForLog(const nlohmann::json& value, int indent = 2);

} // namespace zorvek
