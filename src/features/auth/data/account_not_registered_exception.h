#pragma once

#include <stdexcept>
#include <string>

namespace zorvek {

// How a browser sign-in ends when the service refused the account after the browser page has
// already told the user so: the controller shows the login screen without a banner. Not an
// AuthError, so that no handler of ordinary sign-in failures takes it by accident.
class AccountNotRegisteredException : public std::runtime_error {
public:
    explicit AccountNotRegisteredException(const std::string& message)
        : std::runtime_error(message) {}
};

} // namespace zorvek
