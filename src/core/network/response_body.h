#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>

// How the gateway's answers are read before a call's own reader sees them.
namespace zorvek {

// The deepest nesting of lists and objects an answer may have. The service's documents are a few
// levels deep, while copying, printing or comparing a value recurses once per level: a body of a
// few hundred kilobytes of "[" would exhaust the stack in the answer's log line.
inline constexpr int maxAnswerDepth = 256;

// Whether `json` opens more than `limit` lists and objects inside one another (brackets inside
// strings do not count). Reads the text only; it need not be valid JSON.
bool jsonNestsDeeperThan(QByteArrayView json, int limit);

// The body as a reader sees it: JSON when it reads as JSON and nests at most maxAnswerDepth
// deep, text otherwise, null when empty or only white space.
nlohmann::json decodeResponseBody(const QByteArray& bytes);

// The server's own sentence in a failing answer: the first of "error_message", "message" and
// "error" present and not null, text as it is and anything else as compact JSON; nothing when
// the body is not an object or has none of them.
std::optional<QString> serverMessage(const nlohmann::json& body);

} // namespace zorvek
