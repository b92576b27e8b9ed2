/*
 * Starts the built uploader as a child process and checks its exit code and standard error for two
 * startup failures: a configuration file that is not valid JSON, and no display. XDG_DATA_HOME
 * points at a temporary folder, so the run's log lands where the test can read it instead of in
 * the user's data.
 */
#include "settings_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// Runs the built program the way an installer's user would meet a broken configuration.
TEST(ProgramExitTest, MalformedConfigurationPrintsOneSentenceAndExitsWithTwo) {
    const test::ConfigFolder folder;
    const QString config =
        folder.write(u"broken.json"_s, QByteArray("{\n  \"gateway_base_url\": ,\n}\n"));
    const QString dataHome = folder.path(u"data"_s);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program start without a display, so the configuration error
    // is what gets reported.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_DATA_HOME"_s, dataHome);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZORVEK_UPLOADER_EXECUTABLE), {u"--config"_s, config});
    // Allows up to 60 seconds for the program to start, fail and exit.
    ASSERT_TRUE(program.waitForFinished(60'000)) << program.errorString().toStdString();

    const QString sentence =
        u"The configuration file %1 is not valid JSON (line 2, column 23)."_s.arg(
            QDir::toNativeSeparators(config));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    // Standard error must hold exactly that one sentence followed by one newline.
    EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), sentence + u'\n');

    // The support log keeps the same sentence.
    QFile log(dataHome + u"/Zorvek/Zorvek Uploader/logs/zorvek-uploader.log"_s);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log's last line must end in the INFO level and the same sentence.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).trimmed().endsWith(u" INFO "_s + sentence));
}

// A start without a desktop (an SSH session, a service account) must not abort inside Qt.
TEST(ProgramExitTest, NoDisplaySaysSoInOneLine) {
    const test::ConfigFolder folder;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without these variables Qt has no platform or display to connect to.
    for (const QString& name : {u"QT_QPA_PLATFORM"_s, u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s})
        environment.remove(name);
    environment.insert(u"XDG_DATA_HOME"_s, folder.path(u"data"_s));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ZORVEK_UPLOADER_EXECUTABLE), {});
    ASSERT_TRUE(program.waitForFinished(60'000)) << program.errorString().toStdString();

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // Exit code 1 here, while the configuration failure above exits with 2.
    EXPECT_EQ(program.exitCode(), 1);
    const QString output = QString::fromUtf8(program.readAllStandardError());
    // Exactly one newline means the whole report is a single line.
    EXPECT_EQ(output.count(u'\n'), 1) << output.toStdString();
    EXPECT_TRUE(output.contains(u"display"_s, Qt::CaseInsensitive)) << output.toStdString();
}

} // namespace
} // namespace zorvek
