#pragma once

#include <stdexcept>
#include <string>

namespace zorvek {

// The stored session could not be written, read back or cleared. Its text is one sentence meant
// for the login screen.
class SessionStoreError : public std::runtime_error {
public:
    explicit SessionStoreError(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace zorvek
