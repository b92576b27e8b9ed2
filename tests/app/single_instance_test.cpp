#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <list>

namespace {

using namespace Qt::StringLiterals;

// One start of the built program and everything it has written to stderr so far.
struct ProgramRun {
    QProcess process;
    QString output;

    const QString& read() {
        output += QString::fromUtf8(process.readAllStandardError());
        return output;
    }
    // Up once its window is loaded and its session restored.
    bool waitUntilRunning() {
        return QTest::qWaitFor(
            [&] { return read().contains(u"[AuthRepository.restoreSession]"_s); }, 30'000);
    }
};

// Runs the built program the way a user double-clicking it twice would, each test with its own
// home so that neither the lock nor the channel meets anyone else's.
class SingleInstanceTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (ProgramRun& run : runs) {
            if (run.process.state() != QProcess::NotRunning) {
                run.process.kill();
                run.process.waitForFinished(5000);
            }
        }
    }

    ProgramRun& start() {
        ProgramRun& run = runs.emplace_back();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString root = home.path();
        for (const auto& [name, sub] : {std::pair{u"HOME"_s, u"home"_s},
                                        {u"XDG_DATA_HOME"_s, u"home/.local/share"_s},
                                        {u"XDG_CONFIG_HOME"_s, u"home/.config"_s},
                                        {u"XDG_CACHE_HOME"_s, u"home/.cache"_s},
                                        {u"XDG_RUNTIME_DIR"_s, u"runtime"_s},
                                        {u"TMPDIR"_s, u"tmp"_s}}) {
            QDir().mkpath(root + u'/' + sub);
            environment.insert(name, root + u'/' + sub);
        }
        QFile::setPermissions(root + u"/runtime"_s, QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        run.process.setProcessEnvironment(environment);
        run.process.start(
            QStringLiteral(ZORVEK_UPLOADER_EXECUTABLE),
            {u"--config"_s, QStringLiteral(ZORVEK_SOURCE_DIR "/config/development.json")});
        EXPECT_TRUE(run.process.waitForStarted(10'000)) << run.process.errorString().toStdString();
        return run;
    }

    QTemporaryDir home;
    std::list<ProgramRun> runs;
};

const QString handedOver = u"Another start asked for the window"_s;

TEST_F(SingleInstanceTest, ASecondStartRaisesTheFirstWindowAndLeaves) {
    ProgramRun& first = start();
    ASSERT_TRUE(first.waitUntilRunning()) << first.read().toStdString();

    ProgramRun& second = start();
    ASSERT_TRUE(second.process.waitForFinished(20'000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0) << second.read().toStdString();
    EXPECT_FALSE(second.read().contains(u"[AuthRepository"_s)) << "it read the user's data";

    // The first one is still there, once, and was asked for its window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.read().contains(handedOver); }, 5000))
        << first.read().toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_EQ(first.read().count(handedOver), 1);
}

TEST_F(SingleInstanceTest, AfterTheFirstIsKilledOutrightTheNextStartRunsAgain) {
    ProgramRun& first = start();
    ASSERT_TRUE(first.waitUntilRunning()) << first.read().toStdString();
    first.process.kill(); // SIGKILL: no clean-up of the lock or the channel's endpoint
    ASSERT_TRUE(first.process.waitForFinished(5000));

    ProgramRun& next = start();
    ASSERT_TRUE(next.waitUntilRunning()) << next.read().toStdString();

    // And it answers later starts in turn.
    ProgramRun& later = start();
    ASSERT_TRUE(later.process.waitForFinished(20'000));
    EXPECT_EQ(later.process.exitCode(), 0) << later.read().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.read().contains(handedOver); }, 5000));
    EXPECT_EQ(next.process.state(), QProcess::Running);
}

} // namespace
