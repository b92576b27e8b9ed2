/*
 * Exercises the logging setup. installLogging routes named Log objects, console lines and plain Qt
 * messages both to stderr, read through StderrCapture, and to a log file. shutdownLogging is
 * called before the output is read, and TearDown calls it again so no test leaves logging
 * installed. The tests check redaction of secrets in both sinks and the timestamped line format.
 * They also check that named logs are Qt categories obeying filter rules, that a file that cannot
 * be created falls back to console only, and that lines from several threads stay whole and in
 * order.
 */
#include "core/logging/log.h"
#include "core/logging/log_handler.h"
#include "core/logging/log_redactor.h"
#include "stderr_capture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// Matches a date, a T, and a time with three-digit milliseconds, as printed before each file line.
const QString stamp = uR"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})"_s;

// An unreadable file reads as empty, so a missing log shows up as failed content checks rather
// than a throw.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class LogHandlerTest : public ::testing::Test {
protected:
    void TearDown() override { shutdownLogging(); }

    // The test does not create the logs folder, so installLogging has to make it for the file to
    // appear.
    LogOptions options() const {
        LogOptions result;
        result.filePath = m_dir.filePath(u"logs/zorvek-uploader.log"_s);
        return result;
    }

    QTemporaryDir m_dir;
};

// Only two of the eight values are registered. The other six must be withheld by what surrounds
// them: JSON password and token fields, a Bearer header, and form parameters. Each value arrives
// by a different route: Log levels with extra arguments, write, consoleLine, qWarning, and a Log
// on another thread.
TEST_F(LogHandlerTest, NoSecretReachesConsoleOrFileWhateverThePath) {
    // What a sign-in and an upload handle; the two configured secrets are registered the way
    // start-up registers them.
    const QString idToken = u"eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0.eyJzdWIiOiJ1MSJ9."_s;
    const QString refreshToken = u"AMf-vBxRefreshToken0123"_s;
    const QString accessToken = u"ya29.a0AfH6SMBaccess"_s;
    const QString password = u"correct horse battery"_s;
    const QString profilePassword = u"portfolio-pass-42"_s;
    const QString verifier = u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s;
    const QString clientSecret = u"GOCSPX-local/secret+1"_s;
    const QString s3Secret = u"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"_s;
    registerSecret(clientSecret);
    registerSecret(s3Secret);

    // Capture starts before installLogging so the console sink writes into it.
    test::StderrCapture capture;
    ASSERT_TRUE(installLogging(options()));

    const Log api{u"ApiService"};
    api.info(u"Request POST /v1/accounts:signInWithPassword body: {\"email\":\"a@b.c\","
             "\"password\":\""_s +
             password + u"\",\"returnSecureToken\":true}"_s);
    api.warning(u"Response {\"idToken\":\""_s + idToken + u"\",\"refreshToken\":\""_s +
                refreshToken + u"\"}"_s);
    api.severe(u"Request failed: Authorization: Bearer "_s + accessToken, u"HTTP 401"_s,
               u"at ApiService::send"_s);
    api.write(LogLevel::severe,
              u"profile {\"portfolio\":{\"password\":\""_s + profilePassword + u"\"}}"_s);
    consoleLine(u"[AuthRepository._signInWithIdp] postBody: id_token="_s + idToken +
                u"&providerId=google.com"_s);
    consoleLine(u"[AuthRepository.exchange] code_verifier="_s + verifier + u"&client_secret="_s +
                clientSecret);
    // Goes through the installed Qt message handler rather than a Log object.
    qWarning().noquote() << u"S3 signing with"_s << s3Secret;
    std::thread worker([&] { Log{u"S3UploadService"}.info(u"secret key "_s + s3Secret); });
    worker.join();

    // Logging is shut down first so both sinks hold everything before they are read.
    shutdownLogging();
    const QString console = capture.finish();
    const QString file = readFile(options().filePath);

    for (const QString& secret : {idToken, refreshToken, accessToken, password, profilePassword,
                                  verifier, clientSecret, s3Secret}) {
        EXPECT_FALSE(console.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(file.contains(secret)) << secret.toStdString();
    }
    // What is not secret stays readable, in both sinks.
    for (const QString& text :
         {u"\"email\":\"a@b.c\""_s, u"\"returnSecureToken\":true"_s, u"&providerId=google.com"_s,
          u"HTTP 401"_s, u"[AuthRepository._signInWithIdp] postBody: id_token="_s}) {
        EXPECT_TRUE(console.contains(text)) << text.toStdString();
        EXPECT_TRUE(file.contains(text)) << text.toStdString();
    }
    // Equal counts of markers and of lines show both sinks received the same redacted lines.
    EXPECT_EQ(console.count(u"[withheld]"_s), file.count(u"[withheld]"_s));
    EXPECT_EQ(file.count(u'\n'), console.count(u'\n'));
}

// Numeric levels map by value: 1200 prints SEVERE and 0 prints INFO. The warning's second argument
// becomes its own unstamped line, so six lines come from five calls.
TEST_F(LogHandlerTest, FormatsNamedLogsAndConsoleLines) {
    test::StderrCapture capture;
    ASSERT_TRUE(installLogging(options()));
    const Log log{u"WatcherController"};
    log.write(LogLevel::severe, u"task failed"_s);
    log.write(1200, u"above severe"_s);
    log.write(LogLevel::warning, u"folder lost"_s, u"No such file"_s);
    log.write(0, u"scan done"_s);
    consoleLine(u"[DashboardScreen] opened"_s);
    shutdownLogging();

    const QStringList console = capture.finish().split(u'\n', Qt::SkipEmptyParts);
    const QStringList file = readFile(options().filePath).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        u"SEVERE WatcherController: task failed"_s,  u"SEVERE WatcherController: above severe"_s,
        u"WARNING WatcherController: folder lost"_s, u"No such file"_s,
        u"INFO WatcherController: scan done"_s,      u"INFO [DashboardScreen] opened"_s,
    };
    ASSERT_EQ(file.size(), expected.size());
    ASSERT_EQ(console.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The error text is a continuation line and carries no stamp.
        const bool continuation = expected[i] == u"No such file";
        const QString filePattern = continuation
                                        ? QRegularExpression::escape(expected[i])
                                        : stamp + u' ' + QRegularExpression::escape(expected[i]);
        EXPECT_TRUE(QRegularExpression(u'^' + filePattern + u'$').match(file[i]).hasMatch())
            << file[i].toStdString();
    }
    // On the console the console line is exactly as written, the rest as in the file.
    EXPECT_EQ(console.last(), u"[DashboardScreen] opened"_s);
    // Apart from the console line, which appears unstamped and without its level, the console
    // repeats the file line for line, stamps included.
    EXPECT_EQ(console.mid(0, 5), file.mid(0, 5));
}

// Two Log objects with one name share a category named with the "zorvek." prefix. A Log named
// "console" still gets a category distinct from consoleCategory().
TEST_F(LogHandlerTest, NamedLogsAreQtCategoriesCreatedOnce) {
    const Log first{u"UploadRepository"};
    const Log second{u"UploadRepository"};
    EXPECT_EQ(&first.category(), &second.category());
    EXPECT_STREQ(first.category().categoryName(), "zorvek.UploadRepository");
    EXPECT_NE(&Log{u"console"}.category(), &consoleCategory());

    // Being Qt categories, they obey the logging rules.
    test::StderrCapture capture;
    installLogging(options());
    // Disables info for this one category. The printed line shows the name without the prefix.
    QLoggingCategory::setFilterRules(u"zorvek.UploadRepository.info=false"_s);
    first.info(u"hidden by the rules"_s);
    first.warning(u"still shown"_s);
    // Clears the rule so later tests see every category again.
    QLoggingCategory::setFilterRules(QString());
    shutdownLogging();
    const QString console = capture.finish();
    EXPECT_FALSE(console.contains(u"hidden by the rules"));
    EXPECT_TRUE(console.contains(u"WARNING UploadRepository: still shown"));
}

// A regular file named not-a-folder blocks creating folders beneath it, so installLogging returns
// false. The console then gets exactly three lines: one warning naming the path and the two
// messages.
TEST_F(LogHandlerTest, UnwritableFileWarnsOnceAndConsoleGoesOn) {
    QFile blocker(m_dir.filePath(u"not-a-folder"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogOptions unwritable = options();
    unwritable.filePath = blocker.fileName() + u"/logs/zorvek-uploader.log"_s;

    test::StderrCapture capture;
    EXPECT_FALSE(installLogging(unwritable));
    Log{u"ApiService"}.info(u"first"_s);
    Log{u"ApiService"}.info(u"second"_s);
    shutdownLogging();

    const QStringList lines = capture.finish().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(u"The log file "_s + unwritable.filePath))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(u"INFO ApiService: first"));
    EXPECT_TRUE(lines[2].endsWith(u"INFO ApiService: second"));
}

// The console is off, so only the file is checked. Four threads writing 300 lines each must give
// 1200 lines.
TEST_F(LogHandlerTest, LinesFromManyThreadsStayWholeAndInOrder) {
    LogOptions quiet = options();
    quiet.writeConsole = false;
    ASSERT_TRUE(installLogging(quiet));
    constexpr int threads = 4;
    constexpr int perThread = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            const Log log{u"Worker%1"_s.arg(t)};
            for (int i = 0; i < perThread; ++i)
                log.info(u"line %1 of a message long enough to be written in pieces"_s.arg(i));
        });
    }
    for (auto& worker : workers)
        worker.join();
    shutdownLogging();

    const QStringList lines = readFile(quiet.filePath).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), threads * perThread);
    const QRegularExpression shape(
        u'^' + stamp +
        uR"( INFO Worker(\d): line (\d+) of a message long enough to be written in pieces$)"_s);
    // next holds, per thread, the index expected next. Any line out of its thread's order or
    // broken by another thread fails the match.
    int next[threads] = {};
    for (const QString& line : lines) {
        const auto match = shape.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int thread = match.captured(1).toInt();
        EXPECT_EQ(match.captured(2).toInt(), next[thread]++);
    }
}

} // namespace
} // namespace zorvek
