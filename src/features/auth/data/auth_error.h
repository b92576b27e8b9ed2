#pragma once

#include <stdexcept>
#include <string>

namespace zorvek {

// A sign-in, reset or registration failure whose text is one sentence for the login screen
// ("Invalid email or password.").
class AuthError : public std::runtime_error {
public:
    explicit AuthError(const std::string& sentence)
        : std::runtime_error(sentence) {}
};

} // namespace zorvek
