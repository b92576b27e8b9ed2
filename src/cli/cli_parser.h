#pragma once

#include "cli/cli_command_spec.h"
#include "cli/cli_request.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace zorvek {

// The arguments could not be understood; `message` says why in one sentence.
struct CliUsageError {
    QString message;
    // The command the mistake is in, once its words were recognised.
    const CliCommandSpec* command = nullptr;
};

// --help, --version or the help command: the text to print, and nothing else to do.
struct CliHelp {
    QString text;
};

using CliParseResult = std::variant<CliRequest, CliUsageError, CliHelp>;

// Reads `zorvek-uploader-cli [GLOBAL OPTIONS] COMMAND [ARGUMENTS AND OPTIONS]` against a command
// table. The global options (--verbose, --help, --version) come before the command; the
// command's own options may stand anywhere after its words, and "--" ends them. --config is not
// seen here: the start-up code takes it out first, as for the window.
class CliParser {
public:
    explicit CliParser(const QList<CliCommandSpec>& commands = cliCommands());

    // `arguments` without the program's name.
    CliParseResult parse(const QStringList& arguments) const;

    // The whole usage: commands, options, exit codes.
    QString usage() const;
    // One command's usage and options.
    QString usage(const CliCommandSpec& command) const;

    static const QString programName;

private:
    const CliCommandSpec* findCommand(const QStringList& words, qsizetype* used) const;
    CliParseResult parseCommand(const CliCommandSpec& command, const QStringList& rest,
                                bool verbose) const;
    QString commandLine(const CliCommandSpec& command) const;

    const QList<CliCommandSpec>& m_commands;
};

} // namespace zorvek
