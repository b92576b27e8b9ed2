/*
 * Scans the arguments after the program name once, taking out --config in its two spellings and
 * passing everything else through in order. After "--", every argument, including "--" itself, is
 * passed through untouched. A missing or empty path ends the parse with a ConfigError.
 */
#include "core/config/command_line.h"

namespace zorvek {

std::variant<CommandLine, ConfigError> CommandLine::parse(const QStringList& arguments) {
    static constexpr QStringView option = u"--config";
    static constexpr QStringView optionWithValue = u"--config=";
    const ConfigError missingPath{
        QStringLiteral("The option --config needs the path of a configuration file.")};

    CommandLine result;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (optionsEnded) {
            result.otherArguments << argument;
        } else if (argument == u"--") {
            optionsEnded = true;
            // The marker is kept so that the front end's own parser also sees where the options
            // end.
            result.otherArguments << argument;
        } else if (argument == option) {
            // "--config --verbose" is a forgotten path, not a file named "--verbose".
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(u"--"))
                return missingPath;
            // The index skips the path as well; for "prog --config a.json --config b.json" the
            // path is a.json and then b.json, so the last one wins.
            result.configPath = arguments[++i];
        } else if (argument.startsWith(optionWithValue)) {
            // The nine characters of "--config=" are dropped, so "--config=" alone leaves an empty
            // path and fails.
            const QString path = argument.sliced(optionWithValue.size());
            if (path.isEmpty())
                return missingPath;
            result.configPath = path;
        } else {
            result.otherArguments << argument;
        }
    }
    return result;
}

} // namespace zorvek
