#pragma once

#include <nlohmann/json.hpp>

namespace zorvek::standin {

// Every document the stand-in reads or writes. Members keep the order they were written in, so
// answers read like the service's, and integers stay integers (a "versionCode" of 42 is not 42.0).
using Json = nlohmann::ordered_json;

} // namespace zorvek::standin
