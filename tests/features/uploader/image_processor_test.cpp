/*
 * Tests ImageProcessor with FakeImageScript supplying the image work each worker creates through
 * the script's factory. The content of each photo file tells the fake what to do: contents
 * beginning with block hold a worker at a gate until openGate, and other contents come back as
 * jpeg: plus the content. process returns a Task of an optional ProcessedImage, where empty means
 * the original bytes are uploaded. The tests cover the order in which tabs and workers take jobs,
 * refusals made before any file or worker is touched, the log line for each pipeline step, read
 * errors, a pool that fails to start, and shutdown.
 */
#include "core/async/sync_wait.h"
#include "core/utils/file_access_error.h"
#include "features/uploader/data/image_processor.h"
#include "features/uploader/data/unsupported_image_format_exception.h"
#include "support/fake_image_work.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Result = std::optional<ProcessedImage>;

class ImageProcessorTest : public ::testing::Test {
protected:
    ~ImageProcessorTest() override {
        // A job still blocked in a fake would keep its worker, and the pool's shutdown, waiting.
        m_script->openGate();
    }

    // Replaces any earlier processor. The returned reference stays valid until the next call or
    // until m_processor is reset.
    ImageProcessor& processor(int workerCount) {
        m_processor = std::make_unique<ImageProcessor>(m_script->factory(), workerCount);
        return *m_processor;
    }

    // A photo file named `name` holding `content` (which tells the fake what to do).
    DetectedFile photo(const QString& name, const QByteArray& content) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Writes the file, then returns the same description absentPhoto gives for the name.
        return absentPhoto(name);
    }
    // Names a file in the temporary folder without creating it, for cases where the file must not
    // be needed or must be missing.
    DetectedFile absentPhoto(const QString& name) const {
        return DetectedFile{.path = m_dir.filePath(name), .fileName = name};
    }

    // <nothing> marks an empty result, so a comparison can tell it apart from any real bytes.
    static QByteArray bytesOf(Task<Result> task) {
        const Result result = syncWait(std::move(task), 10s);
        return result ? result->bytes : QByteArray("<nothing>");
    }

    // The exception's message, or what went wrong instead.
    template <typename Error>
    static std::string failureOf(Task<Result> task) {
        // A failure of another exception type is reported with a prefix, so a failed comparison
        // shows what was actually thrown.
        try {
            syncWait(std::move(task), 10s);
            return "<no failure>";
        } catch (const Error& e) {
            return e.what();
        } catch (const std::exception& e) {
            return std::string("<other exception> ") + e.what();
        }
    }

    // Built before the processor, so its lines start with the processor's first message.
    test::LogLines m_log{u"ImageProcessor"_s};
    QTemporaryDir m_dir;
    // Shared between the test and the factory handed to each processor.
    // LogsEveryStepThePipelineReachedInOrder replaces it for each case.
    std::shared_ptr<test::FakeImageScript> m_script = test::FakeImageScript::create();
    // Destroyed before the other members, but only after the destructor body has opened the gate.
    std::unique_ptr<ImageProcessor> m_processor;
};

class ImageProcessorRotation : public ImageProcessorTest,
                               public ::testing::WithParamInterface<int> {};

TEST_P(ImageProcessorRotation, TakesTabsInTurnAndHandsJobsToWorkersInStrictRotation) {
    // The parameter is the worker count, 1 or 2.
    const int workers = GetParam();
    ImageProcessor& images = processor(workers);
    std::vector<Task<Result>> tasks;
    // Two photos of a first tab occupy the pool until the gate opens.
    tasks.push_back(images.process(u"x"_s, photo(u"x1.jpg"_s, "block-x1"), 2400));
    tasks.push_back(images.process(u"x"_s, photo(u"x2.jpg"_s, "block-x2"), 2400));
    // With one worker only x1 runs and x2 waits in the queue; with two, both run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == workers; }, 10000))
        << "every worker runs a job at the same time";
    // Queued in the order a1, b1, a2, b2, a3, b3, alternating between tabs a and b.
    for (int i = 1; i <= 3; ++i) {
        for (const QString& tab : {u"a"_s, u"b"_s}) {
            const QString name = u"%1%2"_s.arg(tab).arg(i);
            tasks.push_back(images.process(tab, photo(name + u".jpg"_s, name.toUtf8()), 2400));
        }
    }
    // After 50 ms the fake has still seen only as many calls as there are workers, so the queued
    // jobs are held back rather than started.
    QTest::qWait(50);
    EXPECT_EQ(m_script->calls().size(), static_cast<std::size_t>(workers))
        << "no more jobs run than there are workers";
    m_script->openGate();

    // The x jobs come first, then tabs a and b take turns. Tasks were pushed in this same order,
    // so index i of tasks matches index i here.
    const QStringList expected = {u"block-x1"_s, u"block-x2"_s, u"a1"_s, u"b1"_s,
                                  u"a2"_s,       u"b2"_s,       u"a3"_s, u"b3"_s};
    for (std::size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(bytesOf(std::move(tasks[i])),
                  "jpeg:" + expected[static_cast<qsizetype>(i)].toUtf8());

    // A single worker sees the whole expected order. Two workers split it alternately, so worker 0
    // gets the even positions and worker 1 the odd ones.
    if (workers == 1) {
        EXPECT_EQ(m_script->inputsOn(u"image-processor-worker-0"_s), expected);
    } else {
        // Jobs go to worker 0, 1, 0, 1, ... in the order they are taken.
        EXPECT_EQ(m_script->inputsOn(u"image-processor-worker-0"_s),
                  QStringList({u"block-x1"_s, u"a1"_s, u"a2"_s, u"a3"_s}));
        EXPECT_EQ(m_script->inputsOn(u"image-processor-worker-1"_s),
                  QStringList({u"block-x2"_s, u"b1"_s, u"b2"_s, u"b3"_s}));
    }
    // Each worker creates its image work, logs ready, and the pool logs started, all exactly once
    // across eight jobs.
    EXPECT_EQ(m_script->created(), workers) << "each worker makes its image work once";
    for (int i = 0; i < workers; ++i)
        EXPECT_EQ(m_log.count(u"[worker %1] ready"_s.arg(i)), 1);
    EXPECT_EQ(m_log.count(u"started %1 image-processor worker(s)"_s.arg(workers)), 1);
}

// Names the instances 1Workers and 2Workers.
INSTANTIATE_TEST_SUITE_P(WorkerCounts, ImageProcessorRotation, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::to_string(param.param) + "Workers";
                         });

TEST_F(ImageProcessorTest, RefusesHeicAndHeifByNameBeforeAnyFileAccess) {
    ImageProcessor& images = processor(1);
    for (const QString& name : {u"IMG_1.HEIC"_s, u"holiday.heif"_s}) {
        // Refusal comes before the no-limit shortcut, since even with no limit a HEIC name throws
        // rather than returning nothing.
        for (const std::optional<int> limit : {std::optional<int>(2400), std::optional<int>()}) {
            const std::string message = failureOf<UnsupportedImageFormatException>(
                images.process(u"t"_s, absentPhoto(name), limit));
            // The message names the file as given, with its original letter case.
            EXPECT_EQ(QString::fromStdString(message),
                      u"HEIC/HEIF photos aren't supported yet \u2014 please export \"%1\" as "
                      "JPEG before uploading."_s.arg(name));
            EXPECT_TRUE(m_log.contains(u"rejected \"%1\": HEIC/HEIF not supported"_s.arg(name)));
        }
    }
    EXPECT_TRUE(m_log.contains(u"process start: \"IMG_1.HEIC\" maxDimension=2400"_s));
    EXPECT_TRUE(m_log.contains(u"process start: \"IMG_1.HEIC\" maxDimension=null"_s));
    // No factory call shows that refusal happens before any worker is created.
    EXPECT_EQ(m_script->factoryCalls(), 0) << "a refused photo starts no worker";

    // Only the last extension counts.
    EXPECT_EQ(bytesOf(images.process(u"t"_s, photo(u"IMG_1.heic.jpg"_s, "ok"), 2400)), "jpeg:ok");
}

TEST_F(ImageProcessorTest, OriginalResolutionAnswersNothingAndStartsNoWorker) {
    ImageProcessor& images = processor(2);
    // The file is not even read.
    EXPECT_EQ(bytesOf(images.process(u"t"_s, absentPhoto(u"a.jpg"_s), std::nullopt)), "<nothing>");
    // Exactly two lines are logged, and none comes from a worker.
    EXPECT_EQ(m_log.lines(),
              QStringList({u"process start: \"a.jpg\" maxDimension=null"_s,
                           u"\"a.jpg\": original resolution selected, no resize"_s}));
    EXPECT_EQ(m_script->factoryCalls(), 0);
}

TEST_F(ImageProcessorTest, LogsEveryStepThePipelineReachedInOrder) {
    using Resize = std::function<void(const QByteArray&, int, UploadResizeSteps&)>;
    struct Case {
        const char* what;
        Resize resize;
        QByteArray expected;
        QStringList lines; // after "[worker 0] ready" and the started line
    };
    // Twelve characters long, which is where "(12 bytes)" in the expected lines comes from.
    const QByteArray input = "twelve bytes";
    // Lines appear only for steps reached. The orientation line appears only when hadOrientation
    // is set, and re-encoding logs old and new sizes. A result within the limit or not decodable
    // returns nothing. A throw returns nothing and logs its message after the steps already filled
    // in.
    const Case cases[] = {
        {"rotated and re-encoded",
         [](const QByteArray&, int, UploadResizeSteps& s) {
             s = {.decodable = true,
                  .width = 6000,
                  .height = 4000,
                  .hadOrientation = true,
                  .newWidth = 1600,
                  .newHeight = 2400,
                  .jpeg = QByteArray("JPEGDATA")};
         },
         "JPEGDATA",
         {u"\"p.jpg\": decoded 6000x4000 (12 bytes)"_s,
          u"\"p.jpg\": resized 6000x4000 -> 1600x2400 (hadOrientation=true)"_s,
          u"\"p.jpg\": normalized orientation tag to 1"_s,
          u"\"p.jpg\": re-encoded as JPEG, 8 bytes (was 12)"_s}},
        {"upright and re-encoded",
         [](const QByteArray&, int, UploadResizeSteps& s) {
             s = {.decodable = true,
                  .width = 3000,
                  .height = 3000,
                  .newWidth = 2400,
                  .newHeight = 2400,
                  .jpeg = QByteArray("JPEG")};
         },
         "JPEG",
         {u"\"p.jpg\": decoded 3000x3000 (12 bytes)"_s,
          u"\"p.jpg\": resized 3000x3000 -> 2400x2400 (hadOrientation=false)"_s,
          u"\"p.jpg\": re-encoded as JPEG, 4 bytes (was 12)"_s}},
        {"already within the limit",
         [](const QByteArray&, int, UploadResizeSteps& s) {
             // withinLimit leaves newWidth, newHeight and jpeg unset, so no resize or encode line
             // follows.
             s = {.decodable = true, .width = 2400, .height = 1600, .withinLimit = true};
         },
         "<nothing>",
         {u"\"p.jpg\": decoded 2400x1600 (12 bytes)"_s,
          u"\"p.jpg\": already within 2400px, uploading original bytes untouched"_s}},
        {"not an image",
         [](const QByteArray&, int, UploadResizeSteps&) {},
         "<nothing>",
         {u"\"p.jpg\": not a decodable raster image, uploading as-is"_s}},
        {"throws while encoding",
         [](const QByteArray&, int, UploadResizeSteps& s) {
             s = {.decodable = true,
                  .width = 5000,
                  .height = 5000,
                  .hadOrientation = true,
                  .newWidth = 2400,
                  .newHeight = 2400};
             // The steps are filled in before the throw, so their lines are still logged, but no
             // re-encode line and no bytes follow.
             throw ImagingError("encoder out of memory");
         },
         "<nothing>",
         {u"\"p.jpg\": decoded 5000x5000 (12 bytes)"_s,
          u"\"p.jpg\": resized 5000x5000 -> 2400x2400 (hadOrientation=true)"_s,
          u"\"p.jpg\": normalized orientation tag to 1"_s,
          u"[worker 0] decode threw for \"p.jpg\": encoder out of memory"_s}},
        {"throws while decoding",
         [](const QByteArray&, int, UploadResizeSteps&) { throw ImagingError("truncated JPEG"); },
         "<nothing>",
         {u"[worker 0] decode threw for \"p.jpg\": truncated JPEG"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh script for each case, so gate, counts and the resize callback from the previous
        // case do not carry over.
        m_script = test::FakeImageScript::create();
        m_script->onResize = c.resize;
        // A log scoped to this case, unlike m_log, which gathers lines from every case.
        test::LogLines log{u"ImageProcessor"_s};
        ImageProcessor& images = processor(1);
        EXPECT_EQ(bytesOf(images.process(u"t"_s, photo(u"p.jpg"_s, input), 2400)), c.expected);
        // The worker's ready line and the started line come after the start line, so the pool is
        // started by the first job, not when the processor is built.
        EXPECT_EQ(log.lines(),
                  QStringList({u"process start: \"p.jpg\" maxDimension=2400"_s,
                               u"[worker 0] ready"_s, u"started 1 image-processor worker(s)"_s}) +
                      c.lines);
    }
}

TEST_F(ImageProcessorTest, AnUnreadableFileFailsWithTheFileSystemsError) {
    ImageProcessor& images = processor(2);
    const DetectedFile missing = absentPhoto(u"gone.jpg"_s);
    // The message joins the full path with the operating system's error text.
    EXPECT_EQ(failureOf<FileAccessError>(images.process(u"t"_s, missing, 2400)),
              "Cannot read \"" + missing.path.toStdString() + "\": No such file or directory");
    // A directory with a photo's name is also unreadable and fails with its own error text.
    QDir(m_dir.path()).mkdir(u"folder.jpg"_s);
    EXPECT_EQ(
        failureOf<FileAccessError>(images.process(u"t"_s, absentPhoto(u"folder.jpg"_s), 2400)),
        "Cannot read \"" + absentPhoto(u"folder.jpg"_s).path.toStdString() + "\": Is a directory");
    // Both failures happen before any worker exists.
    EXPECT_EQ(m_script->factoryCalls(), 0) << "the file is read before the pool is needed";
}

TEST_F(ImageProcessorTest, APhotoIsReadOnlyWhenItsJobRuns) {
    // So a waiting job holds no bytes, and a photo deleted while it waits fails.
    ImageProcessor& images = processor(1);
    Task<Result> running = images.process(u"t"_s, photo(u"x.jpg"_s, "block"), 2400);
    Task<Result> waiting = images.process(u"t"_s, photo(u"w.jpg"_s, "w"), 2400);
    // The waiting photo is deleted while the only worker is held on the first one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == 1; }, 10000));
    ASSERT_TRUE(QFile::remove(absentPhoto(u"w.jpg"_s).path));
    m_script->openGate();
    EXPECT_EQ(bytesOf(std::move(running)), "jpeg:block");
    // The waiting job fails with the missing-file error instead of using bytes read at the time it
    // was queued.
    EXPECT_NE(failureOf<FileAccessError>(std::move(waiting)).find("No such file or directory"),
              std::string::npos);
}

TEST_F(ImageProcessorTest, APoolThatFailedToStartFailsEveryLaterJobWithItsError) {
    // Every worker's start will fail with this message.
    m_script->failStart("codec library missing");
    ImageProcessor& images = processor(2);
    for (const QString& name : {u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s})
        EXPECT_EQ(failureOf<std::runtime_error>(images.process(u"t"_s, photo(name, "ok"), 1200)),
                  "codec library missing");
    // Two factory calls for two workers and three jobs: the failed start is kept and reused, not
    // tried again for each job.
    EXPECT_EQ(m_script->factoryCalls(), 2) << "the start is tried once, on every worker";
    // No worker ready line and no started line appear after a failed start.
    EXPECT_TRUE(m_log.startingWith(u"[worker"_s).isEmpty());
    EXPECT_TRUE(m_log.startingWith(u"started"_s).isEmpty());
}

TEST_F(ImageProcessorTest, ResultsOutliveTheProcessorAndWaitingJobsFailWhenItGoes) {
    Task<Result> running = processor(1).process(u"t"_s, photo(u"x.jpg"_s, "block-running"), 2400);
    Task<Result> waiting = m_processor->process(u"t"_s, photo(u"w.jpg"_s, "w"), 2400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_script->blocked() == 1; }, 10000));
    // The processor is destroyed while its one worker is still held at the gate with x.jpg.
    m_processor.reset();
    m_script->openGate();
    EXPECT_EQ(bytesOf(std::move(running)), "jpeg:block-running");
    // The waiting job fails with a shutdown message naming its file.
    EXPECT_EQ(failureOf<std::runtime_error>(std::move(waiting)),
              "The image processor shut down before \"w.jpg\" was processed");
    // Only the running job's content ever reached the fake.
    EXPECT_EQ(m_script->inputs(), QStringList({u"block-running"_s}));
}

} // namespace
} // namespace zorvek
