#pragma once

#include <QStringList>

namespace zorvek {

class CliOutput;

// The command line's start-up, in the window's order where they share it: the arguments, the
// configuration (--config, $ZORVEK_CONFIG, the default beside the program), the one-instance
// lock, then the command on the same object graph the window builds. Returns the exit code.
class CliRunner {
public:
    // `arguments` as QCoreApplication::arguments() gives them; needs the application object
    // and its names (the user's data folder is derived from them).
    static int run(const QStringList& arguments, CliOutput& output);
};

} // namespace zorvek
