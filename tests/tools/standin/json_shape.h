#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zorvek::test {

// Where `value` does not have `shape`, one line per mismatch ("$.data.log: expected object,
// got null"). A shape is
// - a type name: "string", "integer" (a JSON integer, never 5.5), "boolean", "null", "object",
//   "array", "any", or several joined by "|" ("string|null");
// - an object of member shapes: every member is required unless its name ends in "?", in which
//   case it may be absent; members the shape does not name are allowed;
// - an array of one shape: every element has it.
std::vector<std::string> shapeMismatches(const nlohmann::ordered_json& value,
                                         const nlohmann::ordered_json& shape,
                                         const std::string& path = "$");

} // namespace zorvek::test
