#pragma once

#include "core/async/task.h"

namespace zorvek {

class CliSession;
struct CliRequest;

// login, logout and whoami: the same session the window keeps, in the same preferences.
class CliAccountCommands {
public:
    // The email from --email or a prompt, the password from a prompt with the echo off, or from
    // standard input with --password-stdin; never from an argument, where other users of the
    // machine could read it.
    static Task<int> login(CliSession& session, const CliRequest& request);
    // Clears the account's tabs and the stored session, as the window's sign-out does.
    static Task<int> logout(CliSession& session, const CliRequest& request);
    static Task<int> whoami(CliSession& session, const CliRequest& request);
};

} // namespace zorvek
