/*
 * Implements the account commands on a CliSession, and each first awaits the restored session's
 * user. login then asks for credentials and awaits AuthController::signIn, logout awaits signOut,
 * and whoami prints the user as text or JSON. Exit codes come from CliExitCode, and bad input is
 * thrown as CliFailure with the usage code.
 */
#include "cli/cli_account_commands.h"

#include "cli/cli_exit_code.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/cli_request.h"
#include "cli/cli_session.h"
#include "core/logging/log_redactor.h"
#include "core/platform/terminal.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"

#include <QJsonObject>

#include <cstdio>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// A failure's text form starts with "Exception: "; people are shown the sentence.
QString sentence(const QString& text) {
    static const QString prefix = u"Exception: "_s;
    return text.startsWith(prefix) ? text.sliced(prefix.size()) : text;
}

// The prompt is only written when standard input is a terminal, so piped input gets no prompt; an
// end of input or a blank line counts as no email.
QString askEmail(CliOutput& output) {
    if (Terminal::isTerminal(stdin))
        output.prompt(u"Email: "_s);
    const std::optional<QString> line = readInputLine();
    const QString email = line.value_or(QString()).trimmed();
    if (email.isEmpty())
        throw CliFailure(CliExitCode::usage, u"No email address was given."_s);
    return email;
}

QString askPassword(CliOutput& output, bool fromStandardInput) {
    std::optional<QString> password;
    if (fromStandardInput) {
        // With --password-stdin the first line is taken as is, whether or not standard input is a
        // terminal.
        password = readInputLine();
    } else if (Terminal::isTerminal(stdin)) {
        output.prompt(u"Password: "_s);
        // Read with the echo off, so the password does not appear on screen.
        password = Terminal::readHiddenLine();
    } else {
        throw CliFailure(CliExitCode::usage,
                         u"The password cannot be asked for: standard input is not a terminal. "
                         "Pass --password-stdin to read it from standard input."_s);
    }
    // Spaces may belong to a password; only an empty one is certainly none.
    if (!password || password->isEmpty())
        throw CliFailure(CliExitCode::usage, u"No password was given."_s);
    return *password;
}

} // namespace

Task<int> CliAccountCommands::login(CliSession& session, const CliRequest& request) {
    CliOutput& output = session.output();
    auto restore = session.currentUser();
    if (const std::optional<AuthUser> user = co_await std::move(restore))
        // Signing in as someone else would drop this account's tabs without a word.
        throw CliFailure(CliExitCode::usage,
                         u"Already signed in as %1. Sign out first with \"zorvek-uploader-cli "
                         "logout\"."_s.arg(user->email));

    const QString email =
        request.has(u"email"_s) ? request.value(u"email"_s).trimmed() : askEmail(output);
    const QString password = askPassword(output, request.has(u"password-stdin"_s));
    // Short passwords are refused by the redactor; the sign-in code withholds the password
    // member of every body it logs in any case.
    registerSecret(password);

    AuthController& auth = session.container().authController();
    auto signIn = auth.signIn(email, password);
    co_await std::move(signIn);
    // A refused sign-in leaves an error in the controller's state; its message, without the
    // Exception: prefix, goes to standard error.
    if (const AsyncError* error = auth.state().error()) {
        output.error(sentence(error->message));
        co_return CliExitCode::notSignedIn;
    }
    const std::optional<AuthUser> user = auth.currentUser();
    // No error and yet no user is reported the same way, with notSignedIn.
    if (!user) {
        output.error(u"The sign-in did not complete. Please try again."_s);
        co_return CliExitCode::notSignedIn;
    }
    output.line(u"Signed in as %1."_s.arg(user->email));
    co_return CliExitCode::success;
}

Task<int> CliAccountCommands::logout(CliSession& session, const CliRequest&) {
    auto restore = session.currentUser();
    const std::optional<AuthUser> user = co_await std::move(restore);
    // Logging out with nobody signed in is not an error: it succeeds without calling signOut.
    if (!user) {
        session.output().line(u"Nobody is signed in."_s);
        co_return CliExitCode::success;
    }
    auto signOut = session.container().authController().signOut();
    co_await std::move(signOut);
    session.output().line(
        u"Signed out %1; the account's tabs on this computer are cleared."_s.arg(user->email));
    co_return CliExitCode::success;
}

Task<int> CliAccountCommands::whoami(CliSession& session, const CliRequest& request) {
    auto restore = session.currentUser();
    const std::optional<AuthUser> user = co_await std::move(restore);
    // The runner lets only signed-in users through.
    if (!user)
        co_return CliExitCode::notSignedIn;
    CliOutput& output = session.output();
    if (request.has(u"json"_s)) {
        // A missing display name becomes an empty string, so the JSON always has all four keys.
        output.json(QJsonObject{
            {u"email"_s, user->email},
            {u"uid"_s, user->uid},
            {u"provider"_s, user->provider},
            {u"displayName"_s, user->displayName.value_or(QString())},
        });
        co_return CliExitCode::success;
    }
    output.line(user->email);
    // In text, a missing or empty display name leaves out the Name line.
    if (user->displayName && !user->displayName->isEmpty())
        output.line(u"Name: %1"_s.arg(*user->displayName));
    output.line(u"Account id: %1"_s.arg(user->uid));
    // Only the provider id password is renamed; any other provider id is printed as it comes.
    output.line(u"Signed in with: %1"_s.arg(user->provider == u"password" ? u"email and password"_s
                                                                          : user->provider));
    co_return CliExitCode::success;
}

} // namespace zorvek
