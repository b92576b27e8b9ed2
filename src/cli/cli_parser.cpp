/*
 * Turns the arguments after the program's name into one of three results: a request to run, a
 * usage error, or help text to print. parse reads the global options with a QCommandLineParser
 * that stops at the first positional word, resolves up to two leading words against the command
 * table with findCommand, then hands the remaining words to parseCommand. parseCommand builds a
 * second parser from the command's option names and checks option values, required options and the
 * argument count. The usage overloads build the help pages from the same table, with columns
 * padded to the widest entry.
 */
#include "cli/cli_parser.h"

#include "cli/cli_option.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// Both parsers accept -h and --help, so help is recognised before the command and after a
// command's words alike.
const QCommandLineOption helpOption(QStringList{u"h"_s, u"help"_s});
const QCommandLineOption versionOption(u"version"_s);
const QCommandLineOption verboseOption(u"verbose"_s);

// QCommandLineParser words its complaints as "Unknown option 'x'."; the rest of our messages
// quote with double quotes.
QString ourQuotes(QString text) {
    // Every single quote becomes a double one, including any inside the quoted text, e.g. Unknown
    // option 'x'. becomes Unknown option "x"..
    return text.replace(u'\'', u'"');
}

// A value-taking option is shown with its placeholder, e.g. name album with value name ID gives
// "--album ID"; a flag gives only "--album".
QString formatOption(const CliOption& option) {
    return option.takesValue() ? u"--%1 %2"_s.arg(option.name, option.valueName)
                               : u"--%1"_s.arg(option.name);
}

} // namespace

const QString CliParser::programName = u"zorvek-uploader-cli"_s;

CliParser::CliParser(const QList<CliCommand>& commands)
    : m_commands(commands) {}

CliParseResult CliParser::parse(const QStringList& arguments) const {
    // First the global options, up to the first word that is not one: that is the command, and
    // everything from there on is the command's.
    QCommandLineParser global;
    // With ParseAsPositionalArguments every word after the first positional one is positional too,
    // so a command's own option such as --json is not rejected here as unknown to the global
    // parser.
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOptions({helpOption, versionOption, verboseOption});
    // QCommandLineParser treats the first element as the program's name, so one is put back in
    // front. A failure here can only concern a global option, so no command is attached to the
    // error.
    if (!global.parse(QStringList{programName} + arguments))
        return CliUsageError{ourQuotes(global.errorText())};
    // Help is checked before --version, and both before the command words, so "--help --version
    // tab new" prints the whole usage.
    if (global.isSet(helpOption))
        return CliHelp{usage()};
    if (global.isSet(versionOption))
        return CliHelp{u"%1 %2 (build %3)\n"_s.arg(programName, QStringLiteral(ZORVEK_VERSION),
                                                   QStringLiteral(ZORVEK_BUILD_NUMBER))};

    QStringList words = global.positionalArguments();
    // QCommandLineParser passes "--" on once options are over; before the command it means
    // nothing.
    if (!words.isEmpty() && words.first() == u"--")
        words.removeFirst();
    if (words.isEmpty())
        return CliUsageError{u"No command was given."_s};
    // "help" alone, or followed by words that name no command, prints the whole usage; "help tab
    // new" prints that command's page. On "help" alone findCommand gets an empty list and returns
    // nullptr.
    if (words.first() == u"help") {
        qsizetype used = 0;
        const CliCommand* command = findCommand(words.mid(1), &used);
        if (words.size() == 1 || command == nullptr)
            return CliHelp{usage()};
        return CliHelp{usage(*command)};
    }

    qsizetype used = 0;
    const CliCommand* command = findCommand(words, &used);
    if (command == nullptr) {
        // "tab" alone, or "tab rename": name the commands that start with the word.
        QStringList related;
        // With commands "tab new" and "tab album" and the words "tab rename", nothing matches,
        // "tab " prefixes both names, and the message quotes at most the first two words: "tab
        // rename" needs one of: tab new, tab album.
        for (const CliCommand& candidate : m_commands) {
            if (candidate.name.startsWith(words.first() + u' '))
                related << candidate.name;
        }
        if (!related.isEmpty())
            return CliUsageError{u"\"%1\" needs one of: %2."_s.arg(
                words.mid(0, std::min<qsizetype>(words.size(), 2)).join(u' '),
                related.join(u", "_s))};
        return CliUsageError{u"Unknown command \"%1\"."_s.arg(words.first())};
    }
    // The command's own words are dropped; what follows, options and arguments mixed, goes to
    // parseCommand with the global --verbose.
    return parseCommand(*command, words.mid(used), global.isSet(verboseOption));
}

// Returns a pointer into m_commands and sets *used to the number of words matched, 1 or 2; when
// nothing matches, *used is left as it was. An empty list skips the loop and gives nullptr.
const CliCommand* CliParser::findCommand(const QStringList& words, qsizetype* used) const {
    // The longest name first: "tab new" before a one-word "tab".
    for (qsizetype length = std::min<qsizetype>(words.size(), 2); length > 0; --length) {
        const QString name = words.mid(0, length).join(u' ');
        for (const CliCommand& command : m_commands) {
            if (command.name == name) {
                *used = length;
                return &command;
            }
        }
    }
    return nullptr;
}

CliParseResult CliParser::parseCommand(const CliCommand& command, const QStringList& rest,
                                       bool verbose) const {
    // A fresh parser per command knows only that command's options; in its default mode options
    // may stand after positional arguments until "--".
    QCommandLineParser parser;
    parser.addOption(helpOption);
    for (const QString& name : command.options) {
        const CliOption* option = CliOption::find(name);
        // command.options may name only options the option table knows; the later lookups of the
        // same names dereference the result unchecked.
        Q_ASSERT(option != nullptr);
        parser.addOption(
            option->takesValue()
                ? QCommandLineOption(option->name, option->description, option->valueName)
                : QCommandLineOption(option->name, option->description));
    }
    // Every message about this command starts with its name, e.g. "tab album: ".
    const QString context = u"%1: "_s.arg(command.name);
    if (!parser.parse(QStringList{programName} + rest))
        return CliUsageError{context + ourQuotes(parser.errorText()), &command};
    if (parser.isSet(helpOption))
        return CliHelp{usage(command)};

    CliRequest request{
        .command = &command, .arguments = parser.positionalArguments(), .verbose = verbose};
    for (const QString& name : command.options) {
        if (!parser.isSet(name))
            continue;
        const CliOption* option = CliOption::find(name);
        if (option->takesValue()) {
            const QString value = parser.value(name);
            // A value of only spaces, e.g. --album " ", counts as missing; a value that passes is
            // stored untrimmed.
            if (value.trimmed().isEmpty())
                return CliUsageError{context + u"The option --%1 needs a value."_s.arg(name),
                                     &command};
            request.options.insert(name, value);
        } else {
            // A flag is stored with an empty value, so has() reports it while value() gives "".
            request.options.insert(name, QString());
        }
    }
    // Required options are checked after all given ones are collected, so their order on the line
    // does not matter.
    for (const QString& name : command.requiredOptions) {
        if (!request.has(name))
            return CliUsageError{
                context + u"The option %1 is required."_s.arg(formatOption(*CliOption::find(name))),
                &command};
    }

    const qsizetype count = request.arguments.size();
    if (count < command.minArguments) {
        // With argumentNames TAB, FOLDER, minArguments 2 and one argument given, mid(1) leaves
        // FOLDER and the message is "FOLDER is missing.".
        const QStringList missing = command.argumentNames.mid(count);
        return CliUsageError{context + u"%1 is missing."_s.arg(missing.join(u", "_s)), &command};
    }
    // anyArguments lifts the upper limit. Otherwise the first surplus argument, at index
    // maxArguments, is named: with maxArguments 1 and the arguments a, b, it is "b".
    if (command.maxArguments != CliCommand::anyArguments && count > command.maxArguments)
        return CliUsageError{
            context + u"Unexpected argument \"%1\"."_s.arg(request.arguments[command.maxArguments]),
            &command};
    return request;
}

QString CliParser::commandLine(const CliCommand& command) const {
    // A command without a synopsis is shown by its name alone.
    return command.synopsis.isEmpty() ? command.name : command.name + u' ' + command.synopsis;
}

QString CliParser::usage() const {
    QString text =
        u"Usage: %1 [--config PATH] [--verbose] COMMAND [ARGUMENTS]\n\n"
        "Uploads photos to Zorvek without a window. It shares the window's sign-in, "
        "tabs and settings,\nand runs only while the window does not.\n\nCommands:\n"_s.arg(
            programName);
    qsizetype width = 0;
    // The width of the longest command line, so every summary starts in the same column.
    for (const CliCommand& command : m_commands)
        width = std::max(width, commandLine(command).size());
    for (const CliCommand& command : m_commands)
        text += u"  %1  %2\n"_s.arg(commandLine(command).leftJustified(width), command.summary);
    text +=
        u"\nOptions before the command:\n"
        "  --config PATH  The configuration file (else $ZORVEK_CONFIG, else the one beside "
        "the program,\n"
        "                 else the installation's system-wide one).\n"
        "  --verbose      Also write the diagnostic log to standard error.\n"
        "  --help         This text; \"%1 help COMMAND\" describes one command.\n"
        "  --version      The program's version.\n\n"
        "Exit codes: 0 done (every photo uploaded), 1 something failed, 2 bad arguments or "
        "configuration,\n3 not signed in, 4 the window or another command line is running.\n"_s.arg(
            programName);
    return text;
}

QString CliParser::usage(const CliCommand& command) const {
    QString text =
        u"Usage: %1 %2\n\n%3\n"_s.arg(programName, commandLine(command), command.summary);
    // A command without options gets no Options heading at all.
    if (!command.options.isEmpty()) {
        text += u"\nOptions:\n"_s;
        qsizetype width = 0;
        for (const QString& name : command.options)
            width = std::max(width, formatOption(*CliOption::find(name)).size());
        for (const QString& name : command.options) {
            const CliOption& option = *CliOption::find(name);
            text +=
                u"  %1  %2\n"_s.arg(formatOption(option).leftJustified(width), option.description);
        }
    }
    return text;
}

} // namespace zorvek
