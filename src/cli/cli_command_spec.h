#pragma once

#include "core/async/task.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zorvek {

class CliSession;
struct CliRequest;

// One entry of the command table: how the command is written, what it accepts, and the
// coroutine that runs it. The parser checks everything the table states, so a handler gets only
// well-formed requests.
struct CliCommandSpec {
    // Completes with the exit code; a failure it cannot handle itself is thrown as CliFailure.
    using Handler = Task<int> (*)(CliSession& session, const CliRequest& request);

    QString name;        // the command's words: "tab album"
    QString synopsis;    // what follows the name in the usage: "TAB --album ID --section ID"
    QString summary;     // one sentence for the command list
    QStringList options; // long names of the options it accepts (see CliOption)
    QStringList requiredOptions; // of those, the ones it cannot do without
    QStringList argumentNames;   // positional arguments, for messages: {"TAB"}
    qsizetype minArguments = 0;
    qsizetype maxArguments = 0; // anyArguments for no limit
    // Without a signed-in user it exits with CliExitCode::notSignedIn before it runs.
    bool needsUser = true;
    Handler run = nullptr;

    static constexpr qsizetype anyArguments = -1;
};

// Every command, in the order the usage lists them.
const QList<CliCommandSpec>& cliCommands();

} // namespace zorvek
