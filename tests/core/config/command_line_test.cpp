/*
 * Tests CommandLine::parse, which pulls the --config option out of the argument list and returns
 * either a CommandLine or a ConfigError, and configFilePath, which chooses the configuration file.
 * The lookup order is the option, then the ZORVEK_CONFIG environment variable, then a system file
 * if it exists, then zorvek-uploader.json beside the program. loadSettings runs parsing, lookup
 * and reading together and is checked end to end against real files in a temporary folder.
 */
#include "core/config/command_line.h"
#include "core/config/settings_loader.h"
#include "core/logging/log_redactor.h"
#include "settings_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

TEST(CommandLineTest, TakesTheConfigOptionAndKeepsTheRest) {
    // One row per argument list: the input, the path expected from --config, if any, and the
    // arguments expected to remain.
    struct Case {
        QStringList arguments;
        std::optional<QString> configPath;
        QStringList others;
    };
    // Both the "--config PATH" and the "--config=PATH" forms are accepted, and when the option is
    // given twice the later one wins. After "--" everything, --config included, is kept as an
    // ordinary argument. The program name itself never appears among the remaining arguments.
    const Case cases[] = {
        {{u"app"_s}, std::nullopt, {}},
        {{u"app"_s, u"--config"_s, u"/a.json"_s, u"--verbose"_s}, u"/a.json"_s, {u"--verbose"_s}},
        {{u"app"_s, u"-x"_s, u"--config=/b.json"_s}, u"/b.json"_s, {u"-x"_s}},
        {{u"app"_s, u"--config"_s, u"/a.json"_s, u"--config=/b.json"_s}, u"/b.json"_s, {}},
        {{u"app"_s, u"--"_s, u"--config"_s, u"/a.json"_s},
         std::nullopt,
         {u"--"_s, u"--config"_s, u"/a.json"_s}},
    };
    for (const Case& c : cases) {
        // Labels every failure with its argument list, so a failing row can be told apart from the
        // others.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const auto parsed = CommandLine::parse(c.arguments);
        ASSERT_TRUE(std::holds_alternative<CommandLine>(parsed));
        EXPECT_EQ(std::get<CommandLine>(parsed).configPath, c.configPath);
        EXPECT_EQ(std::get<CommandLine>(parsed).otherArguments, c.others);
    }
}

TEST(CommandLineTest, ConfigOptionWithoutAPathIsAnError) {
    // A missing path, an empty value after "=", and a following option all count as no path; the
    // last case shows that a word starting with -- is not taken as the path.
    for (const QStringList& arguments :
         {QStringList{u"app"_s, u"--config"_s}, QStringList{u"app"_s, u"--config="_s},
          QStringList{u"app"_s, u"--config"_s, u"--verbose"_s}}) {
        const auto parsed = CommandLine::parse(arguments);
        ASSERT_TRUE(std::holds_alternative<ConfigError>(parsed));
        EXPECT_EQ(std::get<ConfigError>(parsed).message,
                  u"The option --config needs the path of a configuration file."_s);
    }
}

TEST(ConfigLookupTest, CommandLineThenEnvironmentThenBesideTheProgram) {
    QProcessEnvironment environment;
    const CommandLine withOption{u"/etc/from-option.json"_s, {}};
    const CommandLine without{};
    const QString programDir = u"/opt/zorvek"_s;

    // With neither the option nor the variable, zorvek-uploader.json is joined to the program's
    // folder.
    EXPECT_EQ(configFilePath(without, environment, programDir),
              u"/opt/zorvek/zorvek-uploader.json");
    environment.insert(u"ZORVEK_CONFIG"_s, QString()); // set but empty counts as unset
    EXPECT_EQ(configFilePath(without, environment, programDir),
              u"/opt/zorvek/zorvek-uploader.json");
    environment.insert(u"ZORVEK_CONFIG"_s, u"/etc/from-environment.json"_s);
    EXPECT_EQ(configFilePath(without, environment, programDir), u"/etc/from-environment.json");
    // The option wins over the environment variable even when both are set.
    EXPECT_EQ(configFilePath(withOption, environment, programDir), u"/etc/from-option.json");
    // A relative path is taken from the working folder and reported in full.
    EXPECT_EQ(configFilePath(CommandLine{u"sub/../c.json"_s, {}}, environment, programDir),
              QDir::current().absoluteFilePath(u"c.json"_s));
}

// An installed package keeps its file under /etc; a copy beside the program still wins, and
// without either the error names the place beside the program.
TEST(ConfigLookupTest, SystemFileComesAfterTheFileBesideTheProgram) {
    // Two separate temporary folders, standing for the program's folder and the system location.
    const test::ConfigFolder program;
    const test::ConfigFolder system;
    const QString systemFile = system.write(u"zorvek-uploader.json"_s, QByteArray("{}"));
    const QString besideFile = program.path(u"zorvek-uploader.json"_s);
    const QProcessEnvironment environment;
    const CommandLine without{};

    // The system file is used only when it exists. A path to a missing file, or an empty one,
    // falls through to the path beside the program, even though no file exists there yet.
    EXPECT_EQ(configFilePath(without, environment, program.path(), systemFile), systemFile);
    EXPECT_EQ(configFilePath(without, environment, program.path(), system.path(u"gone.json"_s)),
              besideFile);
    EXPECT_EQ(configFilePath(without, environment, program.path(), QString()), besideFile);
    program.write(u"zorvek-uploader.json"_s, QByteArray("{}"));
    // Once a file exists beside the program, it takes precedence over the system file.
    EXPECT_EQ(configFilePath(without, environment, program.path(), systemFile), besideFile);
    EXPECT_EQ(configFilePath(CommandLine{u"/etc/from-option.json"_s, {}}, environment,
                             program.path(), systemFile),
              u"/etc/from-option.json");
}

TEST(ConfigLookupTest, LoadSettingsReadsTheChosenFileAndProtectsItsSecrets) {
    const test::ConfigFolder folder;
    nlohmann::json fromEnvironment = test::completeSettings();
    // Each file carries a different client secret, so the loaded value shows which file was read.
    fromEnvironment["google_client_secret"] = "environment-client-secret";
    nlohmann::json fromOption = test::completeSettings();
    fromOption["google_client_secret"] = "option-client-secret";
    // This secret contains "/" and "+", which appear percent-encoded in the redaction check below.
    fromOption["s3_secret_access_key"] = "option/s3+secret";
    QProcessEnvironment environment;
    environment.insert(u"ZORVEK_CONFIG"_s, folder.write(u"environment.json"_s, fromEnvironment));
    const QString optionPath = folder.write(u"option.json"_s, fromOption);
    // Text that is not JSON beside the program: the first two loads succeed only because the
    // option or the variable points elsewhere.
    folder.write(u"zorvek-uploader.json"_s, QByteArray("not JSON"));

    const SettingsResult chosen =
        loadSettings({u"app"_s, u"--config"_s, optionPath}, environment, folder.path());
    ASSERT_TRUE(std::holds_alternative<Settings>(chosen));
    EXPECT_EQ(std::get<Settings>(chosen).google.clientSecret, u"option-client-secret");
    // After loading, redact withholds both secrets from the chosen file, including the S3 secret
    // in its percent-encoded form.
    EXPECT_EQ(redact(u"id=option-client-secret key=option%2Fs3%2Bsecret"_s),
              u"id=[withheld] key=[withheld]");

    const SettingsResult fallback = loadSettings({u"app"_s}, environment, folder.path());
    ASSERT_TRUE(std::holds_alternative<Settings>(fallback));
    EXPECT_EQ(std::get<Settings>(fallback).google.clientSecret, u"environment-client-secret");

    // With no option and no variable, the broken file beside the program is chosen, and the error
    // names it with native separators.
    const SettingsResult beside = loadSettings({u"app"_s}, QProcessEnvironment(), folder.path());
    ASSERT_TRUE(std::holds_alternative<ConfigError>(beside));
    EXPECT_TRUE(std::get<ConfigError>(beside).message.contains(
        QDir::toNativeSeparators(folder.path(u"zorvek-uploader.json"_s))));
}

} // namespace
} // namespace zorvek
