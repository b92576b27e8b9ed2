// The command line's argument parsing against the real command table.
#include "cli/cli_parser.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// Each row holds the arguments and one kind of expectation: a non-empty error expects a usage
// error, otherwise a non-empty help expects help text, otherwise a parsed request.
struct ParseCase {
    QStringList arguments;
    // For a request: the command, its arguments and options ("name=value", or "name" for a flag).
    QString command;
    QStringList positional;
    QStringList options;
    bool verbose = false;
    // For a usage error: a part of its message. For help: a part of the text.
    QString error;
    QString help;
};

// Flattens the options into sorted "name=value" strings, with a bare name where the value is
// empty, so they compare with a case's list whatever order the container iterates in.
QStringList optionList(const CliRequest& request) {
    QStringList list;
    for (auto it = request.options.cbegin(); it != request.options.cend(); ++it)
        list << (it.value().isEmpty() ? it.key() : it.key() + u'=' + it.value());
    list.sort();
    return list;
}

TEST(CliParserTest, ReadsEachCommandAndRefusesWhatItDoesNotTake) {
    // Requests, usage errors and help share one table. A long option takes its value from the next
    // argument or after "=", and a blank or empty value is refused. Before the command only
    // --verbose is accepted. A two-word command is named with its words joined, as "tab new".
    const QList<ParseCase> cases = {
        // Requests.
        {.arguments = {u"login"_s}, .command = u"login"_s},
        {.arguments = {u"login"_s, u"--email"_s, u"a@b.test"_s, u"--password-stdin"_s},
         .command = u"login"_s,
         .options = {u"email=a@b.test"_s, u"password-stdin"_s}},
        {.arguments = {u"login"_s, u"--email=a@b.test"_s},
         .command = u"login"_s,
         .options = {u"email=a@b.test"_s}},
        {.arguments = {u"--verbose"_s, u"whoami"_s, u"--json"_s},
         .command = u"whoami"_s,
         .options = {u"json"_s},
         .verbose = true},
        {.arguments = {u"albums"_s, u"--search"_s, u"harbour run"_s},
         .command = u"albums"_s,
         .options = {u"search=harbour run"_s}},
        {.arguments = {u"tab"_s, u"new"_s}, .command = u"tab new"_s},
        // Options may come before the tab, and "--" lets a tab reference start with a dash.
        {.arguments = {u"tab"_s, u"album"_s, u"--section"_s, u"s1"_s, u"2"_s, u"--album"_s,
                       u"e1"_s},
         .command = u"tab album"_s,
         .positional = {u"2"_s},
         .options = {u"album=e1"_s, u"section=s1"_s}},
        {.arguments = {u"tab"_s, u"album"_s, u"--album"_s, u"e1"_s, u"--section"_s, u"s1"_s,
                       u"--"_s, u"-1"_s},
         .command = u"tab album"_s,
         .positional = {u"-1"_s},
         .options = {u"album=e1"_s, u"section=s1"_s}},
        {.arguments = {u"status"_s}, .command = u"status"_s},
        {.arguments = {u"status"_s, u"3"_s, u"--json"_s},
         .command = u"status"_s,
         .positional = {u"3"_s},
         .options = {u"json"_s}},

        // Usage errors.
        {.arguments = {}, .error = u"No command was given."_s},
        {.arguments = {u"--verbose"_s}, .error = u"No command was given."_s},
        {.arguments = {u"upload"_s}, .error = u"Unknown command \"upload\"."_s},
        {.arguments = {u"tab"_s},
         .error = u"\"tab\" needs one of: tab new, tab album, tab folder."_s},
        {.arguments = {u"tab"_s, u"rename"_s}, .error = u"\"tab rename\" needs one of"_s},
        {.arguments = {u"--json"_s, u"tabs"_s}, .error = u"Unknown option \"json\"."_s},
        {.arguments = {u"tabs"_s, u"--search"_s, u"x"_s},
         .error = u"tabs: Unknown option \"search\"."_s},
        {.arguments = {u"tabs"_s, u"extra"_s}, .error = u"tabs: Unexpected argument \"extra\"."_s},
        {.arguments = {u"tab"_s, u"new"_s, u"2"_s}, .error = u"Unexpected argument \"2\"."_s},
        {.arguments = {u"tab"_s, u"album"_s, u"--album"_s, u"e1"_s, u"--section"_s, u"s1"_s},
         .error = u"tab album: TAB is missing."_s},
        {.arguments = {u"tab"_s, u"album"_s, u"1"_s, u"--album"_s, u"e1"_s},
         .error = u"The option --section ID is required."_s},
        {.arguments = {u"tab"_s, u"album"_s, u"1"_s, u"--section"_s, u"s1"_s, u"--album"_s},
         .error = u"Missing value after \"--album\"."_s},
        {.arguments = {u"albums"_s, u"--search"_s, u"  "_s},
         .error = u"The option --search needs a value."_s},
        {.arguments = {u"login"_s, u"--email="_s}, .error = u"The option --email needs a value."_s},
        // A password is never an argument.
        {.arguments = {u"login"_s, u"--password"_s, u"secret"_s},
         .error = u"login: Unknown option \"password\"."_s},
        {.arguments = {u"status"_s, u"1"_s, u"2"_s}, .error = u"Unexpected argument \"2\"."_s},

        // Help and version.
        {.arguments = {u"--help"_s}, .help = u"Exit codes:"_s},
        {.arguments = {u"help"_s}, .help = u"tab album TAB --album ID --section ID"_s},
        {.arguments = {u"help"_s, u"tab"_s, u"album"_s},
         .help = u"Usage: zorvek-uploader-cli tab album TAB --album ID --section ID"_s},
        {.arguments = {u"login"_s, u"--help"_s}, .help = u"--password-stdin"_s},
        {.arguments = {u"--version"_s}, .help = QStringLiteral(ZORVEK_VERSION)},
    };

    const CliParser parser;
    for (const ParseCase& test : cases) {
        // SCOPED_TRACE puts the argument list into any failure message; a wrong result kind stops
        // the test at the ASSERT that follows.
        SCOPED_TRACE(test.arguments.join(u' ').toStdString());
        const CliParseResult result = parser.parse(test.arguments);
        if (!test.error.isEmpty()) {
            const auto* error = std::get_if<CliUsageError>(&result);
            ASSERT_NE(error, nullptr);
            // Messages are matched by containment, so a case gives only a telling part, such as
            // "\"tab rename\" needs one of".
            EXPECT_TRUE(error->message.contains(test.error)) << error->message.toStdString();
        } else if (!test.help.isEmpty()) {
            const auto* help = std::get_if<CliHelp>(&result);
            ASSERT_NE(help, nullptr);
            EXPECT_TRUE(help->text.contains(test.help)) << help->text.toStdString();
        } else {
            const auto* request = std::get_if<CliRequest>(&result);
            ASSERT_NE(request, nullptr) << std::get<CliUsageError>(result).message.toStdString();
            // command points into the command table and is compared by its name.
            EXPECT_EQ(request->command->name, test.command);
            EXPECT_EQ(request->arguments, test.positional);
            EXPECT_EQ(optionList(*request), test.options);
            EXPECT_EQ(request->verbose, test.verbose);
            // Every parsed command must carry a run function from the table.
            EXPECT_NE(request->command->run, nullptr);
        }
    }
}

// The general usage must list every command indented by two spaces, and each command's own usage
// must mention each of its options with a "--" prefix.
TEST(CliParserTest, EveryCommandInTheTableIsInTheUsage) {
    const CliParser parser;
    const QString usage = parser.usage();
    for (const CliCommand& command : cliCommands()) {
        EXPECT_TRUE(usage.contains(u"  "_s + command.name)) << command.name.toStdString();
        for (const QString& option : command.options)
            EXPECT_TRUE(parser.usage(command).contains(u"--"_s + option))
                << command.name.toStdString() << " --" << option.toStdString();
    }
}

} // namespace
} // namespace zorvek
