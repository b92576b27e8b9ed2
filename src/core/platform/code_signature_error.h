#pragma once

#include <stdexcept>
#include <string>

namespace zorvek {

// An installer whose signature is missing, malformed, does not verify, or names another
// publisher. Such a file is never started; the text says which check failed, for the log.
class CodeSignatureError : public std::runtime_error {
public:
    explicit CodeSignatureError(const std::string& what)
        : std::runtime_error(what) {}
};

} // namespace zorvek
