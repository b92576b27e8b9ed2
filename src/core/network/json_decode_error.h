#pragma once

#include <stdexcept>
#include <string>

namespace zorvek {

// A service answer that does not have the shape its reader requires. The text names the member
// and what was wrong with it; it is meant for the log, not for the user.
class JsonDecodeError : public std::runtime_error {
public:
    explicit JsonDecodeError(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace zorvek
