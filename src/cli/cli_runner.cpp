/*
 * Runs one command-line invocation from the raw arguments to an exit code. run first takes out
 * --config with CommandLine::parse and parses the rest with CliParser, printing help or a usage
 * error before anything else is set up. Only a real request installs logging, loads settings,
 * takes the one-instance lock, creates the documents folder and builds the AppContainer and
 * CliSession. runCommand, awaited through syncWait, restores the stored sign-in for commands that
 * need a user and then awaits the command's own task. A CliFailure supplies its own exit code; any
 * other std::exception ends with the failed code.
 */
#include "cli/cli_runner.h"

#include "cli/cli_command.h"
#include "cli/cli_exit_code.h"
#include "cli/cli_failure.h"
#include "cli/cli_output.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/async/sync_wait.h"
#include "core/config/command_line.h"
#include "core/config/settings_loader.h"
#include "core/logging/log.h"
#include "core/logging/log_handler.h"
#include "core/platform/app_paths.h"
#include "core/platform/instance_lock.h"
#include "core/platform/keyring_unreachable_error.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>

#include <exception>
#include <variant>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// Drops a leading "Exception: " so the message reads as a sentence; other text is returned
// unchanged.
QString sentence(const QString& text) {
    static const QString prefix = u"Exception: "_s;
    return text.startsWith(prefix) ? text.sliced(prefix.size()) : text;
}

// Rethrows the stored exception only to test its type; a null pointer and any other type both give
// false.
bool isKeyringUnreachable(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const KeyringUnreachableError&) {
        return true;
    } catch (...) {
    }
    return false;
}

Task<int> runCommand(CliSession& session, const CliRequest& request) {
    if (request.command->needsUser) {
        auto restore = session.currentUser();
        // currentUser gives nothing both when nobody is signed in and when the stored sign-in
        // could not be read; the controller's error tells the two apart.
        if (!co_await std::move(restore)) {
            const AuthController::State& state = session.container().authController().state();
            const AsyncError* error = state.error();
            // Signing in again is not the remedy: the session is intact, only out of reach.
            if (error && isKeyringUnreachable(error->exception))
                throw CliFailure(CliExitCode::notSignedIn, error->message);
            if (error)
                throw CliFailure(
                    CliExitCode::notSignedIn,
                    u"The stored sign-in could not be read (%1). Sign in again with "
                    "\"%2 login\"."_s.arg(sentence(error->message), CliParser::programName));
            throw CliFailure(
                CliExitCode::notSignedIn,
                u"Not signed in. Sign in with \"%1 login\"."_s.arg(CliParser::programName));
        }
    }
    auto run = request.command->run(session, request);
    // The command's exit code passes through unchanged; a CliFailure it throws reaches run's
    // handlers.
    co_return co_await std::move(run);
}

} // namespace

int CliRunner::run(const QStringList& arguments, CliOutput& output) {
    // Writes the message after the program's name and points to the matching help page, the
    // command's own when one was recognised, then returns the usage exit code.
    const auto usageError = [&output](const QString& message, const CliCommand* command = nullptr) {
        output.error(u"%1: %2"_s.arg(CliParser::programName, message));
        if (command != nullptr)
            output.error(
                u"Run \"%1 help %2\" for its usage."_s.arg(CliParser::programName, command->name));
        else
            output.error(u"Run \"%1 --help\" for the commands."_s.arg(CliParser::programName));
        return CliExitCode::usage;
    };

    const auto commandLine = CommandLine::parse(arguments);
    // A malformed --config ends as a usage error before the command words are read.
    if (const auto* error = std::get_if<ConfigError>(&commandLine))
        return usageError(error->message);
    const CliParser parser;
    const CliParseResult parsed = parser.parse(std::get<CommandLine>(commandLine).otherArguments);
    // Help and --version text is trimmed and written to standard output with the success code,
    // without settings, the lock or logging.
    if (const auto* help = std::get_if<CliHelp>(&parsed)) {
        output.line(help->text.trimmed());
        return CliExitCode::success;
    }
    if (const auto* error = std::get_if<CliUsageError>(&parsed))
        return usageError(error->message, error->command);
    const CliRequest& request = std::get<CliRequest>(parsed);

    // The log file is the window's; on standard error the diagnostic lines would bury the
    // command's own, so they go there only when asked for.
    installLogging({.writeConsole = request.verbose});

    // loadSettings gets the full arguments, not otherArguments, so it can read --config itself.
    const SettingsResult loaded =
        loadSettings(arguments, QProcessEnvironment::systemEnvironment(),
                     QCoreApplication::applicationDirPath(), systemConfigFile());
    if (const auto* error = std::get_if<ConfigError>(&loaded)) {
        output.error(error->message);
        return configErrorExitCode;
    }

    // The window and the command line share the user's store and preferences, so only one of
    // them may run at a time: two would queue the same photo twice.
    const AppPaths paths = AppPaths::fromSystem();
    InstanceLock lock(paths.lockFile());
    switch (lock.tryAcquire()) {
    case InstanceLock::Outcome::acquired:
        break;
    case InstanceLock::Outcome::heldElsewhere:
        output.error(
            u"Zorvek Uploader is already running (its window or another %1) and is "
            "using this account's data; close it and try again."_s.arg(CliParser::programName));
        return CliExitCode::otherInstance;
    case InstanceLock::Outcome::failed:
        output.error(u"Zorvek Uploader cannot make sure it runs only once (%1); it does not "
                     "start."_s.arg(lock.errorString()));
        return CliExitCode::usage;
    }

    // The store sits in the user's Documents folder, which a server's account often lacks.
    if (paths.documents && !QDir().mkpath(*paths.documents)) {
        output.error(u"The folder %1, where Zorvek Uploader keeps its tabs, could not be "
                     "created."_s.arg(QDir::toNativeSeparators(*paths.documents)));
        return configErrorExitCode;
    }

    // The command's name only: its arguments may hold an email address, and the log is sent to
    // support.
    const Log log{u"Cli"};
    log.info(u"Running \"%1\""_s.arg(request.command->name));
    // The Settings alternative is safe to take here because the ConfigError case has already
    // returned.
    AppContainer container(std::get<Settings>(loaded), paths);
    CliSession session(container, output);
    // Starts as failed, so a std::exception, whose handler sets no code, ends with that code.
    int exitCode = CliExitCode::failed;
    try {
        exitCode = syncWait(runCommand(session, request));
    } catch (const CliFailure& failure) {
        output.error(failure.message());
        exitCode = failure.exitCode();
    } catch (const std::exception& error) {
        // The log keeps the full text; standard error gets it without a leading "Exception: ".
        log.severe(u"\"%1\" failed"_s.arg(request.command->name), QString::fromUtf8(error.what()));
        output.error(sentence(QString::fromUtf8(error.what())));
    }
    log.info(u"\"%1\" ended with exit code %2"_s.arg(request.command->name).arg(exitCode));
    return exitCode;
}

} // namespace zorvek
