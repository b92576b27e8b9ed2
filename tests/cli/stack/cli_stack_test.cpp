// The built zorvek-uploader-cli driven as a process against the running local stack, each test
// with a home of its own.
#include "cli/stack/cli_result.h"
#include "support/local_stack.h"
#include "support/standin_admin.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

using test::CliResult;

// Each test gets its own temporary home and a process environment that points every per-user
// folder into it. Helpers run the command line once per call, so a session, tab or lock left by
// one test never reaches another.
class CliStackTest : public ::testing::Test {
protected:
    // SetUp must finish before any helper runs: start dereferences stack and uses environment, and
    // only this method fills them.
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        ASSERT_TRUE(stack) << error.toStdString();
        ASSERT_TRUE(home.isValid());
        const QString root = home.path();
        // Each variable the program could use to find a per-user folder is sent below the
        // temporary root. For example, XDG_DATA_HOME becomes <root>/home/.local/share, which is
        // where dataFolder looks.
        for (const auto& [name, sub] : {std::pair{u"HOME"_s, u"home"_s},
                                        {u"XDG_DATA_HOME"_s, u"home/.local/share"_s},
                                        {u"XDG_CONFIG_HOME"_s, u"home/.config"_s},
                                        {u"XDG_CACHE_HOME"_s, u"home/.cache"_s},
                                        {u"XDG_RUNTIME_DIR"_s, u"runtime"_s},
                                        {u"TMPDIR"_s, u"tmp"_s}}) {
            // The folders are created here because the environment only names them.
            QDir().mkpath(root + u'/' + sub);
            environment.insert(name, root + u'/' + sub);
        }
        // No Documents folder, as on a server: the command line makes the store's folder.
        QFile::setPermissions(root + u"/runtime"_s, QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        // With the variable removed, the --config that start prepends is the only source of
        // configuration. The configuration test sets the variable again, but only on its own copy.
        environment.remove(u"ZORVEK_CONFIG"_s);
    }

    // Follows from the XDG_DATA_HOME set in SetUp. The instance lock file and the logs folder both
    // live here.
    QString dataFolder() const {
        return home.path() + u"/home/.local/share/Zorvek/Zorvek Uploader"_s;
    }

    // The process is returned still running, so a caller can watch it before finish collects it,
    // as the lock test does.
    std::unique_ptr<QProcess> start(const QStringList& arguments) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        // Every process started here names the stack's configuration explicitly. runWith in the
        // configuration test bypasses this so it can test the other sources.
        process->start(QStringLiteral(ZORVEK_CLI_EXECUTABLE),
                       QStringList{u"--config"_s, stack->configPath} + arguments);
        EXPECT_TRUE(process->waitForStarted(10'000)) << process->errorString().toStdString();
        return process;
    }

    // Any input is written in one go and then standard input is closed, so a command that reads it
    // sees end of input instead of waiting. A login started with no input therefore fails for lack
    // of an email rather than hanging.
    static CliResult finish(QProcess& process, const QByteArray& input = {}) {
        if (!input.isEmpty())
            process.write(input);
        process.closeWriteChannel();
        CliResult result;
        // A hung process is killed after two minutes and the test is marked failed. The kill makes
        // the exit status a crash, so exitCode stays -1.
        if (!process.waitForFinished(120'000)) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "the command line did not finish in time";
        }
        // A crash reports -1 rather than whatever exitCode() holds, so it can never match an
        // expected code such as 0.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Output is read only after the process has ended; nothing is drained while it runs.
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // A blocking run: start, then finish with the given standard input.
    CliResult run(const QStringList& arguments, const QByteArray& input = {}) {
        auto process = start(arguments);
        return finish(*process, input);
    }

    // The password goes through standard input with a trailing newline, which is how
    // --password-stdin is fed. Extra arguments follow the password flag.
    CliResult signInDemo(const QStringList& extra = {}) {
        return run(QStringList{u"login"_s, u"--email"_s, demoEmail(), u"--password-stdin"_s} +
                       extra,
                   demoPassword().toUtf8() + '\n');
    }

    // The demo account's values come from the running stack, not from constants in the test.
    QString demoEmail() const { return stack->stackValue(u"demo_email"_s); }
    QString demoPassword() const { return stack->stackValue(u"demo_password"_s); }
    QString demoUid() const { return stack->stackValue(u"demo_uid"_s); }

    // Everything the program has logged to its files in this home.
    QString logFiles() const {
        QString text;
        // If the program never created a logs folder, the iterator yields nothing and the result
        // is empty, which the secrets test rejects.
        QDirIterator files(dataFolder() + u"/logs"_s, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            // Files that cannot be opened are skipped without notice.
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    // Stays empty until SetUp finds the stack; SetUp's ASSERT ends the test when the stack is
    // missing.
    std::optional<test::LocalStack> stack;
    // A fresh directory for each test. QTemporaryDir removes it when the fixture is destroyed.
    QTemporaryDir home;
    // Starts as a copy of the test runner's environment. SetUp overrides the folder variables and
    // drops ZORVEK_CONFIG.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// In this file, exit 3 means not signed in, 2 a refused command and 0 success. Each step is a
// separate process, so state carries over only through the store in the home.
TEST_F(CliStackTest, SignInWhoamiAndSignOutShareTheStoredSession) {
    const CliResult before = run({u"whoami"_s});
    EXPECT_EQ(before.exitCode, 3) << before.describe();
    EXPECT_TRUE(before.err.contains(u"Not signed in."_s)) << before.describe();

    const CliResult login = signInDemo();
    ASSERT_EQ(login.exitCode, 0) << login.describe();
    EXPECT_TRUE(login.out.contains(u"Signed in as %1."_s.arg(demoEmail()))) << login.describe();

    // A later process finds the session the first one stored.
    const CliResult whoami = run({u"whoami"_s, u"--json"_s});
    ASSERT_EQ(whoami.exitCode, 0) << whoami.describe();
    const QJsonObject user = whoami.json().toObject();
    EXPECT_EQ(user.value(u"email"_s).toString(), demoEmail());
    EXPECT_EQ(user.value(u"uid"_s).toString(), demoUid());
    EXPECT_EQ(user.value(u"provider"_s).toString(), u"password"_s);

    // A second login while a session is stored is refused with 2; it does not replace the session.
    const CliResult again = signInDemo();
    EXPECT_EQ(again.exitCode, 2) << again.describe();
    EXPECT_TRUE(again.err.contains(u"Already signed in as %1."_s.arg(demoEmail())));

    // After logout, both whoami and a workspace command such as tabs are back to 3.
    const CliResult logout = run({u"logout"_s});
    ASSERT_EQ(logout.exitCode, 0) << logout.describe();
    const CliResult after = run({u"whoami"_s});
    EXPECT_EQ(after.exitCode, 3) << after.describe();
    EXPECT_EQ(run({u"tabs"_s}).exitCode, 3);
}

TEST_F(CliStackTest, TheEmailAndThePasswordMayBothComeFromStandardInput) {
    // The email line ends in CRLF and the password line in LF; the sign-in succeeds only if both
    // are accepted.
    const CliResult login = run({u"login"_s, u"--password-stdin"_s},
                                (demoEmail() + u"\r\n"_s + demoPassword() + u"\n"_s).toUtf8());
    ASSERT_EQ(login.exitCode, 0) << login.describe();
    EXPECT_EQ(run({u"whoami"_s}).exitCode, 0);
}

// A wrong password exits 3, like having no session, with a single sentence on standard error,
// nothing on standard output and no session stored.
TEST_F(CliStackTest, ARefusedSignInExitsNotSignedInWithTheSentenceAndStoresNothing) {
    const CliResult refused =
        run({u"login"_s, u"--email"_s, demoEmail(), u"--password-stdin"_s}, "wrong-password-8c1\n");
    EXPECT_EQ(refused.exitCode, 3) << refused.describe();
    EXPECT_EQ(refused.err.trimmed(), u"Invalid email or password."_s) << refused.describe();
    EXPECT_TRUE(refused.out.isEmpty()) << refused.describe();
    EXPECT_EQ(run({u"whoami"_s}).exitCode, 3);

    // Without --password-stdin the password is only ever asked for on a terminal.
    const CliResult noTerminal = run({u"login"_s, u"--email"_s, demoEmail()}, "demo\n");
    EXPECT_EQ(noTerminal.exitCode, 2) << noTerminal.describe();
    EXPECT_TRUE(noTerminal.err.contains(u"--password-stdin"_s)) << noTerminal.describe();
}

// Both the wrong password and the real one are searched for in every captured stream and in the
// log files.
TEST_F(CliStackTest, NoPasswordReachesTheOutputOrTheLog) {
    const QString wrong = u"not-the-demo-password-5e"_s;
    // --verbose comes before the command, as a global option.
    const CliResult refused =
        run({u"--verbose"_s, u"login"_s, u"--email"_s, demoEmail(), u"--password-stdin"_s},
            wrong.toUtf8() + '\n');
    EXPECT_EQ(refused.exitCode, 3) << refused.describe();
    const CliResult login = signInDemo();
    ASSERT_EQ(login.exitCode, 0) << login.describe();
    const CliResult verbose = run({u"--verbose"_s, u"whoami"_s});
    ASSERT_EQ(verbose.exitCode, 0) << verbose.describe();
    // The diagnostic log did reach standard error, so its silence on the secrets means something.
    EXPECT_TRUE(refused.err.contains(u"[AuthRepository.signIn]"_s)) << refused.describe();

    const QString logs = logFiles();
    EXPECT_FALSE(logs.isEmpty());
    // Each secret is checked against all three runs' outputs and against the joined log text.
    for (const QString& secret : {wrong, demoPassword()}) {
        for (const CliResult* result : {&refused, &login, &verbose}) {
            EXPECT_FALSE(result->out.contains(secret)) << result->describe();
            EXPECT_FALSE(result->err.contains(secret)) << result->describe();
        }
        EXPECT_FALSE(logs.contains(secret)) << secret.toStdString();
    }
}

TEST_F(CliStackTest, AlbumsListsEveryPageAndSearchesByText) {
    ASSERT_EQ(signInDemo().exitCode, 0);
    test::StandinAdmin admin(*stack);
    // Reads the demo account's album ids through the admin helper, outside the command line.
    const auto albumIds = [&] {
        QSet<QString> ids;
        for (const nlohmann::json& album : admin.albumsOf(demoUid()))
            ids.insert(QString::fromStdString(album.at("id").get<std::string>()));
        return ids;
    };
    // Other tests may add albums to the demo account meanwhile.
    const QSet<QString> before = albumIds();
    const CliResult albums = run({u"albums"_s, u"--json"_s});
    const QSet<QString> after = albumIds();
    ASSERT_EQ(albums.exitCode, 0) << albums.describe();
    // More than the stand-in's page of ten, so the listing took several pages.
    ASSERT_GT(before.size(), 10);

    QSet<QString> listed;
    const QJsonArray array = albums.json().toArray();
    for (const QJsonValue& album : array) {
        const QString id = album.toObject().value(u"id"_s).toString();
        // A duplicate id would mean two pages overlapped.
        EXPECT_FALSE(listed.contains(id)) << "listed twice: " << id.toStdString();
        listed.insert(id);
    }
    // QSet::contains with a set argument tests for a superset.
    EXPECT_TRUE(listed.contains(before)) << albums.describe();
    EXPECT_TRUE(after.contains(listed)) << albums.describe();

    const CliResult plain = run({u"albums"_s});
    ASSERT_EQ(plain.exitCode, 0) << plain.describe();
    // The plain listing puts an album's id and name on one line, two spaces apart, with each
    // section indented beneath it.
    EXPECT_TRUE(plain.out.contains(u"evt-demo-harbour-run  Harbour Run 2025\n"
                                   "    section sec-demo-harbour-run-s1  Start\n"_s))
        << plain.describe();

    // Every search hit must carry the searched text in its name, in any letter case.
    const CliResult search = run({u"albums"_s, u"--search"_s, u"harbour"_s, u"--json"_s});
    ASSERT_EQ(search.exitCode, 0) << search.describe();
    const QJsonArray hits = search.json().toArray();
    ASSERT_FALSE(hits.isEmpty()) << search.describe();
    for (const QJsonValue& hit : hits)
        EXPECT_TRUE(
            hit.toObject().value(u"name"_s).toString().contains(u"Harbour"_s, Qt::CaseInsensitive));
}

TEST_F(CliStackTest, TabsAreAddedAndBoundToAnAlbumAsThePickerDoes) {
    ASSERT_EQ(signInDemo().exitCode, 0);
    // The first look at the workspace gives the account its first tab.
    const CliResult first = run({u"tabs"_s, u"--json"_s});
    ASSERT_EQ(first.exitCode, 0) << first.describe();
    ASSERT_EQ(first.json().toArray().size(), 1) << first.describe();

    const CliResult added = run({u"tab"_s, u"new"_s});
    ASSERT_EQ(added.exitCode, 0) << added.describe();
    // The new tab's number is printed first; as the second tab it is 2.
    EXPECT_TRUE(added.out.startsWith(u"2  "_s)) << added.describe();

    const CliResult bound =
        run({u"tab"_s, u"album"_s, u"2"_s, u"--album"_s, u"evt-demo-harbour-run"_s, u"--section"_s,
             u"sec-demo-harbour-run-s3"_s});
    ASSERT_EQ(bound.exitCode, 0) << bound.describe();
    // The confirmation turns both ids into their names.
    EXPECT_EQ(bound.out, u"Tab 2 uploads to Harbour Run 2025 / Finish line.\n"_s);

    const CliResult tabs = run({u"tabs"_s, u"--json"_s});
    ASSERT_EQ(tabs.exitCode, 0) << tabs.describe();
    const QJsonArray list = tabs.json().toArray();
    ASSERT_EQ(list.size(), 2) << tabs.describe();
    const QJsonObject firstTab = list[0].toObject();
    const QJsonObject second = list[1].toObject();
    // Tab 1 was never bound, so its album id is empty.
    EXPECT_EQ(firstTab.value(u"albumId"_s).toString(), QString());
    EXPECT_EQ(second.value(u"albumId"_s).toString(), u"evt-demo-harbour-run"_s);
    EXPECT_EQ(second.value(u"albumName"_s).toString(), u"Harbour Run 2025"_s);
    EXPECT_EQ(second.value(u"sectionId"_s).toString(), u"sec-demo-harbour-run-s3"_s);
    EXPECT_EQ(second.value(u"sectionName"_s).toString(), u"Finish line"_s);

    // The tab may also be named by the start of its id.
    const QString id = second.value(u"id"_s).toString();
    // The first eight characters of the id are enough to pick the tab. status returns an array
    // holding one object for that tab.
    const CliResult status = run({u"status"_s, id.left(8), u"--json"_s});
    ASSERT_EQ(status.exitCode, 0) << status.describe();
    const QJsonObject counts = status.json().toArray().at(0).toObject();
    EXPECT_EQ(counts.value(u"id"_s).toString(), id);
    // toInt(-1) makes a missing key fail the check instead of reading as 0.
    EXPECT_EQ(counts.value(u"photos"_s).toInt(-1), 0);
    EXPECT_EQ(counts.value(u"failed"_s).toInt(-1), 0);

    // What names nothing is refused with what there is, and changes nothing.
    const CliResult noAlbum =
        run({u"tab"_s, u"album"_s, u"1"_s, u"--album"_s, u"evt-missing"_s, u"--section"_s, u"s"_s});
    // An unknown album is refused with 2, and the message names the id.
    EXPECT_EQ(noAlbum.exitCode, 2) << noAlbum.describe();
    EXPECT_TRUE(noAlbum.err.contains(u"no album with the id \"evt-missing\""_s))
        << noAlbum.describe();
    const CliResult noSection = run({u"tab"_s, u"album"_s, u"1"_s, u"--album"_s,
                                     u"evt-demo-harbour-run"_s, u"--section"_s, u"sec-x"_s});
    // An unknown section is refused with 2, and the message lists the album's real sections with
    // their names, e.g. sec-demo-harbour-run-s1 (Start).
    EXPECT_EQ(noSection.exitCode, 2) << noSection.describe();
    EXPECT_TRUE(noSection.err.contains(u"sec-demo-harbour-run-s1 (Start)"_s))
        << noSection.describe();
    const CliResult noTab =
        run({u"tab"_s, u"album"_s, u"7"_s, u"--album"_s, u"evt-demo-harbour-run"_s, u"--section"_s,
             u"sec-demo-harbour-run-s1"_s});
    // There is no tab 7, so this is refused with 2 as well.
    EXPECT_EQ(noTab.exitCode, 2) << noTab.describe();
    // The tab list still equals the one read before the three refusals, so none of them changed
    // anything.
    EXPECT_EQ(run({u"tabs"_s, u"--json"_s}).json().toArray(), list);
}

TEST_F(CliStackTest, BadArgumentsAndConfigurationExitWithUsage) {
    // Each with where to read more: the command's usage once the command is known.
    const QList<std::pair<QStringList, QString>> cases = {
        {{}, u"zorvek-uploader-cli --help"_s},
        {{u"frob"_s}, u"zorvek-uploader-cli --help"_s},
        {{u"tab"_s}, u"zorvek-uploader-cli --help"_s},
        {{u"tabs"_s, u"--bogus"_s}, u"zorvek-uploader-cli help tabs"_s},
        {{u"tab"_s, u"album"_s, u"1"_s, u"--album"_s, u"x"_s},
         u"zorvek-uploader-cli help tab album"_s},
        {{u"login"_s, u"--password"_s, u"secret-in-argv"_s}, u"zorvek-uploader-cli help login"_s},
    };
    // Each case must exit 2 with its hint on standard error and nothing on standard output. With
    // no command, an unknown command or a bare "tab", the hint names the general help. Once a full
    // command is recognised, it names that command's help page.
    for (const auto& [arguments, hint] : cases) {
        const CliResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << result.describe();
        EXPECT_TRUE(result.err.contains(hint)) << result.describe();
        EXPECT_TRUE(result.out.isEmpty()) << result.describe();
    }

    // The configuration comes from --config, else from $ZORVEK_CONFIG, as for the window.
    const auto runWith = [&](const QStringList& arguments, const QString& variable) {
        QProcess process;
        QProcessEnvironment withVariable = environment;
        withVariable.insert(u"ZORVEK_CONFIG"_s, variable);
        process.setProcessEnvironment(withVariable);
        process.start(QStringLiteral(ZORVEK_CLI_EXECUTABLE), arguments);
        return finish(process);
    };
    const QString missingFile = home.path() + u"/missing.json"_s;
    // An explicit --config wins over a valid variable: the missing file is reported and the run
    // exits 2.
    const CliResult missing = runWith({u"--config"_s, missingFile, u"whoami"_s}, stack->configPath);
    EXPECT_EQ(missing.exitCode, 2) << missing.describe();
    EXPECT_TRUE(missing.err.contains(u"missing.json could not be read"_s)) << missing.describe();
    // With only the variable, the configuration loads and whoami reaches the not-signed-in exit 3.
    const CliResult fromVariable = runWith({u"whoami"_s}, stack->configPath);
    EXPECT_EQ(fromVariable.exitCode, 3) << fromVariable.describe();
    // A variable that names a missing file is a usage error, so the run exits 2.
    const CliResult missingVariable = runWith({u"whoami"_s}, missingFile);
    EXPECT_EQ(missingVariable.exitCode, 2) << missingVariable.describe();
}

TEST_F(CliStackTest, ASecondInstanceExitsWhileTheFirstHoldsTheData) {
    // Not signed in, the first one waits for the email on standard input, holding the lock.
    auto waiting = start({u"login"_s, u"--password-stdin"_s});
    // The lock file names its holder once the lock is taken; probing the lock itself could take
    // it from under the process that is starting.
    QFile lockFile(dataFolder() + u"/instance.lock"_s);
    // The expected lock file content is the first process's id written as decimal text.
    const QByteArray holder = QByteArray::number(waiting->processId());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Until the file exists it cannot be opened, so polling goes on for up to 30 seconds.
            if (!lockFile.open(QIODevice::ReadOnly))
                return false;
            const QByteArray content = lockFile.readAll().trimmed();
            lockFile.close();
            return content == holder;
        },
        30'000))
        << "the first instance never took the lock";

    // This test expects exit 4 when another instance holds the data.
    const CliResult second = run({u"whoami"_s});
    EXPECT_EQ(second.exitCode, 4) << second.describe();
    EXPECT_TRUE(second.err.contains(u"already running"_s)) << second.describe();

    // finish closes the first process's standard input without writing anything. The process then
    // fails for lack of an email and releases the lock.
    const CliResult first = finish(*waiting);
    EXPECT_EQ(first.exitCode, 2) << first.describe();
    EXPECT_TRUE(first.err.contains(u"No email address was given."_s)) << first.describe();
    // Once it is gone the data is free again.
    EXPECT_EQ(run({u"whoami"_s}).exitCode, 3);
}

} // namespace
} // namespace zorvek
