/*
 * Exercises ThumbnailService against a scripted fake image worker, where each photo's bytes choose
 * the fake's behaviour. Contents such as "block" or "block-x1" hold a worker until the script's
 * gate opens, "throw" and "none" make decoding fail, and any other content comes back as a
 * thumbnail file. Each test builds the service through the fixture, writes photos into one
 * temporary folder and lets the service cache into another. It turns each returned Task into an
 * optional cache path with a ten-second synchronous wait. The tests cover worker rotation, tab
 * cancellation, sharing one job across tabs, cache hits, failure logging, deletion and answers
 * that arrive after the service is destroyed.
 */
#include "core/async/sync_wait.h"
#include "features/watcher/data/thumbnail_service.h"
#include "support/fake_image_work.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Answer = std::optional<QString>;

// Returns the file's bytes, or the marker text "<unreadable>" when the file cannot be opened, so a
// missing cache file fails the comparison with a readable value instead of an empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Fixture holding two temporary folders (cache root and photos), the fake image script and a log
// capture; the service is built only when a test calls service(), so each test chooses its worker
// count and can set up the script first.
class ThumbnailServiceTest : public ::testing::Test {
protected:
    // Opens the gate in the destructor body, which runs before any member is destroyed, so a
    // worker still held in the fake is released before m_service is torn down and a failed test
    // cannot hang on it.
    ~ThumbnailServiceTest() override { m_script->openGate(); }

    // Replaces any earlier service; the cache lives under m_temp and workers come from the
    // script's factory, so the script's counters see every worker start.
    ThumbnailService& service(int workerCount) {
        m_service = std::make_unique<ThumbnailService>(AppPaths{.temp = m_temp.path()},
                                                       m_script->factory(), workerCount);
        return *m_service;
    }

    // A photo file holding `content` (which tells the fake what to do).
    QString photo(const QString& name, const QByteArray& content) {
        const QString path = m_photos.filePath(name);
        QFile file(path);
        // A failed open is only reported: the path is still returned, and the test then fails at
        // its own checks.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Consumes the task, so each answer can be read only once, and waits with a ten-second limit;
    // the result is the cache path or nullopt.
    static Answer answerOf(Task<Answer> task) { return syncWait(std::move(task), 10s); }

    // Collects lines logged under the ThumbnailService category; tests compare them exactly or by
    // prefix.
    test::LogLines m_log{u"ThumbnailService"_s};
    QTemporaryDir m_temp;
    QTemporaryDir m_photos;
    // Scripts the fake decoder and records what each worker was given, how many are blocked and
    // how often the factory ran.
    std::shared_ptr<test::FakeImageScript> m_script = test::FakeImageScript::create();
    std::unique_ptr<ThumbnailService> m_service;
};

// Same fixture, with the worker count as the test parameter.
class ThumbnailRotation : public ThumbnailServiceTest, public ::testing::WithParamInterface<int> {};

TEST_P(ThumbnailRotation, ServesTabsInTurnAndHandsJobsToWorkersInStrictRotation) {
    const int workers = GetParam();
    ThumbnailService& thumbs = service(workers);
    std::vector<QString> paths;
    std::vector<Task<Answer>> tasks;
    const auto request = [&](const QString& tab, const QString& name, const QByteArray& content) {
        paths.push_back(photo(name, content));
        tasks.push_back(thumbs.getOrCreate(tab, paths.back()));
    };
    // Two blocking jobs for tab x fill the pool when it has two workers; with one worker the
    // second waits, and the qWaitFor below checks blocked() against the worker count.
    request(u"x"_s, u"x1.jpg"_s, "block-x1");
    request(u"x"_s, u"x2.jpg"_s, "block-x2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == workers; }, 10000))
        << "every worker makes a thumbnail at the same time";
    // Six requests queued behind the blockers, alternating tabs a and b: a1, b1, a2, b2, a3, b3.
    for (int i = 1; i <= 3; ++i)
        for (const QString& tab : {u"a"_s, u"b"_s})
            request(tab, u"%1%2.jpg"_s.arg(tab).arg(i), u"%1%2"_s.arg(tab).arg(i).toUtf8());
    // Gives the service 50 ms in which extra jobs could start, before checking that only the
    // blocked ones reached the fake.
    QTest::qWait(50);
    EXPECT_EQ(m_script->calls().size(), static_cast<std::size_t>(workers))
        << "no more jobs run than there are workers";
    m_script->openGate();

    // Order in which jobs reach the workers: the two blockers, then the queued jobs in request
    // order; entry i matches tasks[i] because both were pushed in the same order.
    const QStringList expected = {u"block-x1"_s, u"block-x2"_s, u"a1"_s, u"b1"_s,
                                  u"a2"_s,       u"b2"_s,       u"a3"_s, u"b3"_s};
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const QString cacheFile = thumbs.cacheFileFor(paths[i]);
        EXPECT_EQ(answerOf(std::move(tasks[i])), cacheFile);
        // The fake writes "thumb:" plus the photo's bytes plus "@512", so each cache file shows
        // which photo it came from; for example a1.jpg gives "thumb:a1@512".
        EXPECT_EQ(contentOf(cacheFile),
                  "thumb:" + expected[static_cast<qsizetype>(i)].toUtf8() + "@512");
    }
    // One worker sees every job in the expected order; with two workers the jobs alternate
    // strictly, so worker 0 gets entries 0, 2, 4 and 6 of the expected list and worker 1 gets
    // entries 1, 3, 5 and 7.
    if (workers == 1) {
        EXPECT_EQ(m_script->inputsOn(u"thumbnail-worker-0"_s), expected);
    } else {
        EXPECT_EQ(m_script->inputsOn(u"thumbnail-worker-0"_s),
                  QStringList({u"block-x1"_s, u"a1"_s, u"a2"_s, u"a3"_s}));
        EXPECT_EQ(m_script->inputsOn(u"thumbnail-worker-1"_s),
                  QStringList({u"block-x2"_s, u"b1"_s, u"b2"_s, u"b3"_s}));
    }
    // Each worker is created once and logs one ready line, and the pool logs its start once with
    // the configured count.
    EXPECT_EQ(m_script->created(), workers);
    for (int i = 0; i < workers; ++i)
        EXPECT_EQ(m_log.count(u"[worker %1] ready"_s.arg(i)), 1);
    EXPECT_EQ(m_log.count(u"started %1 thumbnail worker(s)"_s.arg(workers)), 1);
}

// Runs the rotation test with one and with two workers, named "1Workers" and "2Workers".
INSTANTIATE_TEST_SUITE_P(WorkerCounts, ThumbnailRotation, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::to_string(param.param) + "Workers";
                         });

TEST_F(ThumbnailServiceTest, ClosingATabAnswersItsWaitingRequestsAbsentAndOthersCarryOn) {
    ThumbnailService& thumbs = service(2);
    Task<Answer> busy1 = thumbs.getOrCreate(u"x"_s, photo(u"x1.jpg"_s, "block-x1"));
    Task<Answer> busy2 = thumbs.getOrCreate(u"x"_s, photo(u"x2.jpg"_s, "block-x2"));
    // Both workers are held, so every later request stays queued and can still be cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == 2; }, 10000));

    std::vector<Task<Answer>> closing;
    // 5000 requests for paths in the photos folder that are never written.
    for (int i = 0; i < 5000; ++i)
        closing.push_back(thumbs.getOrCreate(u"closing"_s, m_photos.filePath(u"c%1.jpg"_s.arg(i))));
    const QString open1 = photo(u"o1.jpg"_s, "o1");
    const QString open2 = photo(u"o2.jpg"_s, "o2");
    Task<Answer> kept1 = thumbs.getOrCreate(u"open"_s, open1);
    Task<Answer> kept2 = thumbs.getOrCreate(u"open"_s, open2);

    // The second cancel of the same tab and the cancel of an unknown tab must add no further
    // "cancelled" line; the one line counts all 5000.
    thumbs.cancelTab(u"closing"_s);
    thumbs.cancelTab(u"closing"_s);
    thumbs.cancelTab(u"never-seen"_s);
    int absent = 0;
    for (Task<Answer>& task : closing)
        absent += answerOf(std::move(task)) ? 0 : 1;
    EXPECT_EQ(absent, 5000);
    EXPECT_EQ(m_log.startingWith(u"cancelled"_s),
              QStringList({u"cancelled 5000 pending thumbnail(s) for closed tab closing"_s}));

    // The open tab's jobs were queued after the cancelled ones, so once the gate opens they show
    // that cancelling freed the queue.
    m_script->openGate();
    EXPECT_EQ(answerOf(std::move(kept1)), thumbs.cacheFileFor(open1));
    EXPECT_EQ(answerOf(std::move(kept2)), thumbs.cacheFileFor(open2));
    EXPECT_TRUE(answerOf(std::move(busy1)).has_value()) << "a running job is not cancelled";
    EXPECT_TRUE(answerOf(std::move(busy2)).has_value());
    QStringList seen = m_script->inputs(); // the two blocked jobs arrived in either order
    seen.sort();
    // Only four inputs: none of the 5000 cancelled jobs reached a worker.
    EXPECT_EQ(seen, QStringList({u"block-x1"_s, u"block-x2"_s, u"o1"_s, u"o2"_s}));
}

TEST_F(ThumbnailServiceTest, RequestsForOnePhotoShareOneJobWhicheverTabAsked) {
    ThumbnailService& thumbs = service(1);
    Task<Answer> busy = thumbs.getOrCreate(u"x"_s, photo(u"x.jpg"_s, "block"));
    // The single worker is held, so the requests below stay queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == 1; }, 10000));

    const QString shared = photo(u"shared.jpg"_s, "shared");
    // Tab b asks first for the shared photo, so that job survives when tab a is cancelled, and a's
    // later request for it is still answered.
    Task<Answer> sharedFromB = thumbs.getOrCreate(u"b"_s, shared);
    Task<Answer> sharedFromA = thumbs.getOrCreate(u"a"_s, shared);
    // Tab a asked first for this one: closing a answers both requests.
    const QString dropped = photo(u"dropped.jpg"_s, "dropped");
    Task<Answer> droppedFromA = thumbs.getOrCreate(u"a"_s, dropped);
    Task<Answer> droppedFromB = thumbs.getOrCreate(u"b"_s, dropped);
    // Ends the dropped job, which tab a asked for first, together with both requests waiting on
    // it; the shared job is untouched.
    thumbs.cancelTab(u"a"_s);
    EXPECT_EQ(answerOf(std::move(droppedFromA)), std::nullopt);
    EXPECT_EQ(answerOf(std::move(droppedFromB)), std::nullopt);

    m_script->openGate();
    EXPECT_EQ(answerOf(std::move(sharedFromB)), thumbs.cacheFileFor(shared));
    EXPECT_EQ(answerOf(std::move(sharedFromA)), thumbs.cacheFileFor(shared));
    EXPECT_TRUE(answerOf(std::move(busy)).has_value());
    // Only the blocker and the shared photo were decoded: the shared job ran once for both tabs,
    // and the dropped one never ran.
    EXPECT_EQ(m_script->inputs(), QStringList({u"block"_s, u"shared"_s}));

    // A cancelled request left nothing behind: asking again makes the thumbnail.
    EXPECT_EQ(answerOf(thumbs.getOrCreate(u"b"_s, dropped)), thumbs.cacheFileFor(dropped));
}

TEST_F(ThumbnailServiceTest, ACachedThumbnailIsAnsweredWithoutReadingThePhoto) {
    ThumbnailService& thumbs = service(2);
    // The name is the SHA-1 of the path text, so a later run finds the same file.
    const QString path = u"C:\\Photos\\IMG_0001.JPG"_s;
    // The cache file sits in the zorvek_thumbnails folder under the temp root and uses native
    // separators.
    const QString cacheFile = QDir::toNativeSeparators(
        m_temp.path() + u"/zorvek_thumbnails/11790651be05ecddf796b6a957fc91fd350eb8de.jpg"_s);
    EXPECT_EQ(thumbs.cacheFolder(),
              QDir::toNativeSeparators(m_temp.path() + u"/zorvek_thumbnails"_s));
    // Naming needs no photo on disk: the path is a Windows-style string that never exists here.
    ASSERT_EQ(thumbs.cacheFileFor(path), cacheFile);
    // An empty file is enough, because a file at the cache path counts as a hit whatever it
    // contains.
    ASSERT_TRUE(QDir().mkpath(thumbs.cacheFolder()));
    QFile file(cacheFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, path)), cacheFile);
    // No worker is created and nothing is logged, so workers start only when a job needs one.
    EXPECT_EQ(m_script->factoryCalls(), 0) << "a cache hit starts no worker";
    EXPECT_TRUE(m_log.lines().isEmpty());
}

// The cache is looked up apart from the jobs' turns: previews already made do not wait for
// photos still being decoded.
TEST_F(ThumbnailServiceTest, ACachedThumbnailIsAnsweredWhileTheWorkerIsBusy) {
    ThumbnailService& thumbs = service(1);
    const QString slow = photo(u"slow.jpg"_s, "block");
    Task<Answer> slowAnswer = thumbs.getOrCreate(u"t"_s, slow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == 1; }, 10000));
    const QString cached = photo(u"cached.jpg"_s, "ok");
    ASSERT_TRUE(QDir().mkpath(thumbs.cacheFolder()));
    QFile file(thumbs.cacheFileFor(cached));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, cached)), thumbs.cacheFileFor(cached));
    // One worker is still blocked, which shows the hit neither waited for the pool nor passed
    // through it.
    EXPECT_EQ(m_script->blocked(), 1) << "the worker was still busy with the other photo";
    m_script->openGate();
    EXPECT_EQ(answerOf(std::move(slowAnswer)), thumbs.cacheFileFor(slow));
    // Only the slow photo was decoded; the cached one never reached the fake.
    EXPECT_EQ(m_script->inputs(), QStringList({u"block"_s}));
}

TEST_F(ThumbnailServiceTest, HeicPhotosAreAnsweredAbsentWithoutWork) {
    ThumbnailService& thumbs = service(2);
    // HEIC and heif, in upper and lower case, are answered absent before any read or worker start,
    // leaving no cache file and no log line.
    for (const QString& name : {u"IMG_1.HEIC"_s, u"IMG_2.heif"_s}) {
        const QString path = photo(name, "ok");
        EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, path)), std::nullopt);
        EXPECT_FALSE(QFileInfo::exists(thumbs.cacheFileFor(path)));
    }
    EXPECT_EQ(m_script->factoryCalls(), 0);
    EXPECT_TRUE(m_log.lines().isEmpty());
}

TEST_F(ThumbnailServiceTest, APhotoThatCannotBeReadIsAnsweredAbsentWithAGenerationLine) {
    ThumbnailService& thumbs = service(2);
    const QString missing = m_photos.filePath(u"vanished.jpg"_s);
    // The read fails on a file that was never written; the logged line gives the path and the
    // system's error text.
    EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, missing)), std::nullopt);
    EXPECT_EQ(m_log.lines(),
              QStringList({u"generation failed for \"%1\": Cannot read \"%1\": No such file or "
                           "directory"_s.arg(missing)}));
    EXPECT_EQ(m_script->factoryCalls(), 0) << "the photo is read before the pool is needed";
}

TEST_F(ThumbnailServiceTest, AFailedDecodeIsLoggedLeavesNoFileAndIsTriedAgain) {
    ThumbnailService& thumbs = service(1);
    const QString corrupt = photo(u"corrupt.jpg"_s, "throw");
    const QString notAnImage = photo(u"notes.jpg"_s, "none");
    // Each round decodes both photos again, so a failure is not remembered: four inputs reach the
    // fake over two rounds.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, corrupt)), std::nullopt);
        EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, notAnImage)), std::nullopt);
    }
    EXPECT_EQ(m_script->inputs(), QStringList({u"throw"_s, u"none"_s, u"throw"_s, u"none"_s}));
    EXPECT_FALSE(QFileInfo::exists(thumbs.cacheFileFor(corrupt)));
    EXPECT_FALSE(QFileInfo::exists(thumbs.cacheFileFor(notAnImage)));
    // Data no decoder recognises is answered absent without a line.
    EXPECT_EQ(
        m_log.lines(),
        QStringList({u"[worker 0] ready"_s, u"started 1 thumbnail worker(s)"_s,
                     u"[worker 0] decode threw for \"%1\": corrupt scan data"_s.arg(corrupt),
                     u"[worker 0] decode threw for \"%1\": corrupt scan data"_s.arg(corrupt)}));
}

TEST_F(ThumbnailServiceTest, ACacheFileThatCannotBeWrittenOrDeletedIsLoggedNotPassedOn) {
    ThumbnailService& thumbs = service(1);
    const QString path = photo(u"p.jpg"_s, "p");
    // A folder where the cache file belongs: neither a thumbnail nor writable nor deletable.
    ASSERT_TRUE(QDir().mkpath(thumbs.cacheFileFor(path)));
    EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, path)), std::nullopt);
    EXPECT_EQ(m_script->inputs(), QStringList({u"p"_s})) << "a folder is no cache hit";
    const QStringList generation = m_log.startingWith(u"generation failed"_s);
    ASSERT_EQ(generation.size(), 1);
    // Only the prefix is compared, so the check does not depend on the system error text that
    // follows it.
    EXPECT_TRUE(
        generation[0].startsWith(u"generation failed for \"%1\": Cannot write \"%2\": "_s.arg(
            path, thumbs.cacheFileFor(path))))
        << generation[0].toStdString();

    // The failed deletion shows up as a log line, and the task itself still completes.
    syncWait(thumbs.deleteThumbnail(path), 10s);
    const QStringList deletion = m_log.startingWith(u"delete failed"_s);
    ASSERT_EQ(deletion.size(), 1);
    EXPECT_TRUE(deletion[0].startsWith(
        u"delete failed for \"%1\": Cannot delete \"%2\": "_s.arg(path, thumbs.cacheFileFor(path))))
        << deletion[0].toStdString();
}

TEST_F(ThumbnailServiceTest, DeleteAllRemovesTheCacheFilesAndTheNextRequestMakesThemAgain) {
    ThumbnailService& thumbs = service(2);
    const QString one = photo(u"1.jpg"_s, "one");
    const QString two = photo(u"2.jpg"_s, "two");
    ASSERT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, one)), thumbs.cacheFileFor(one));
    ASSERT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, two)), thumbs.cacheFileFor(two));

    // Includes a photo whose thumbnail was never made; its absent cache file must not produce a
    // "delete failed" line.
    syncWait(thumbs.deleteAll({one, two, m_photos.filePath(u"never-made.jpg"_s)}), 10s);
    EXPECT_FALSE(QFileInfo::exists(thumbs.cacheFileFor(one)));
    EXPECT_FALSE(QFileInfo::exists(thumbs.cacheFileFor(two)));
    EXPECT_TRUE(m_log.startingWith(u"delete failed"_s).isEmpty());

    EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, one)), thumbs.cacheFileFor(one));
    // Two inputs for "one": the request after the deletion decoded the photo again.
    EXPECT_EQ(m_script->inputs().count(u"one"_s), 2);
}

TEST_F(ThumbnailServiceTest, APoolThatFailedToStartAnswersEveryRequestAbsent) {
    // Set before the service exists, so every worker start fails with this message.
    m_script->failStart("codec library missing");
    ThumbnailService& thumbs = service(2);
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s}) {
        const QString path = photo(name, "ok");
        EXPECT_EQ(answerOf(thumbs.getOrCreate(u"t"_s, path)), std::nullopt);
        EXPECT_TRUE(
            m_log.contains(u"generation failed for \"%1\": codec library missing"_s.arg(path)));
    }
    // Two factory calls for two workers across two requests: the start is attempted once, and the
    // second request is answered absent from that failed start without trying again.
    EXPECT_EQ(m_script->factoryCalls(), 2) << "the start is tried once, on every worker";
}

TEST_F(ThumbnailServiceTest, AnswersOutliveTheServiceAndWaitingRequestsEndAbsent) {
    ThumbnailService& thumbs = service(1);
    const QString running = photo(u"r.jpg"_s, "block");
    // With one worker, r.jpg runs and blocks while w.jpg waits in the queue.
    Task<Answer> runningAnswer = thumbs.getOrCreate(u"t"_s, running);
    Task<Answer> waitingAnswer = thumbs.getOrCreate(u"t"_s, photo(u"w.jpg"_s, "w"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == 1; }, 10000));
    const QString cacheFile = thumbs.cacheFileFor(running);
    // The service is destroyed while one job runs and one waits; the gate opens only afterwards.
    m_service.reset();
    m_script->openGate();
    // The running job still finishes and writes its file, so its task answers after the service is
    // gone; the queued one ends absent and never reaches the fake.
    EXPECT_EQ(answerOf(std::move(runningAnswer)), cacheFile);
    EXPECT_EQ(answerOf(std::move(waitingAnswer)), std::nullopt);
    EXPECT_EQ(m_script->inputs(), QStringList({u"block"_s}));
}

} // namespace
} // namespace zorvek
