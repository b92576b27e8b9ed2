#pragma once

#include <stdexcept>
#include <string>

namespace zorvek {

// Thrown when a value cannot be protected: storing it in the clear instead is never an option.
class DataProtectionError : public std::runtime_error {
public:
    explicit DataProtectionError(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace zorvek
