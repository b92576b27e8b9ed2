#pragma once

#include <stdexcept>

namespace zorvek {

// A value is kept in the desktop's keyring, but this process has no session bus to reach it (a
// command line over SSH). Its text is one sentence meant for the user.
class KeyringUnreachableError : public std::runtime_error {
public:
    KeyringUnreachableError()
        : std::runtime_error("The saved sign-in is kept in the desktop keyring, which cannot be "
                             "reached without the desktop's session bus.") {}
};

} // namespace zorvek
