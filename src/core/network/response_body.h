#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

// How the gateway's answers are read before a call's own reader sees them.
namespace zorvek {

// The body as a reader sees it: JSON when it reads as JSON, text otherwise, null when empty or
// only white space.
nlohmann::json decodeResponseBody(const QByteArray& bytes);

// The server's own sentence in a failing answer: the first of "error_message", "message" and
// "error" present and not null, text as it is and anything else as compact JSON; nothing when
// the body is not an object or has none of them.
std::optional<QString> serverMessage(const nlohmann::json& body);

} // namespace zorvek
