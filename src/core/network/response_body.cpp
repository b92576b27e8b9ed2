/*
 * Turns a gateway answer's bytes into JSON for readers and logs. decodeResponseBody runs the cheap
 * bracket count of jsonNestsDeeperThan first, parses only bodies shallow enough, and keeps
 * anything else as text. serverMessage then picks the server's message out of a decoded object.
 */
#include "core/network/response_body.h"

namespace zorvek {

bool jsonNestsDeeperThan(QByteArrayView json, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            // A backslash escapes the next character, so \" does not end a string and brackets
            // inside strings are not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Stops at the first level past the limit: with limit 2, "[[[" is true at the third
            // '['.
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

nlohmann::json decodeResponseBody(const QByteArray& bytes) {
    if (bytes.trimmed().isEmpty())
        return nullptr;
    if (!jsonNestsDeeperThan(bytes, maxAnswerDepth)) {
        // With exceptions off, invalid JSON comes back as a discarded value instead of throwing.
        nlohmann::json parsed = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
        if (!parsed.is_discarded())
            return parsed;
    }
    // Reached for invalid JSON and for bodies that nest too deep.
    return QString::fromUtf8(bytes).toStdString();
}

std::optional<QString> serverMessage(const nlohmann::json& body) {
    if (!body.is_object())
        return std::nullopt;
    // The order sets priority when more than one key is present.
    for (const char* key : {"error_message", "message", "error"}) {
        const auto member = body.find(key);
        if (member == body.end() || member->is_null())
            continue;
        if (member->is_string())
            return QString::fromStdString(member->get<std::string>());
        // Compact dump; the replace handler substitutes invalid UTF-8 instead of throwing.
        return QString::fromStdString(
            member->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return std::nullopt;
}

} // namespace zorvek
