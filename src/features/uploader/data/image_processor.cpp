/*
 * Resizes queued photos on a pool of worker threads and answers each caller through a completer.
 * process() rejects HEIC/HEIF names and skips photos without a limit, then wraps the photo in a
 * ResizeJob and submits it to the TabImageJobRunner under its tab id. When the runner gets to it,
 * runJob reads the file through the runner, runs resizeOnWorker on a worker, and completes the
 * job's completer with new JPEG bytes, with nothing, or with the error. Queued jobs reach Core
 * only through a weak_ptr, so a job whose turn comes after the processor is destroyed fails
 * instead of running.
 */
#include "features/uploader/data/image_processor.h"

#include "core/async/completer.h"
#include "core/imaging/tab_image_job_runner.h"
#include "core/logging/log.h"
#include "features/uploader/data/unsupported_image_format_exception.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

// One queued photo with its limit and the completer process() waits on; the run and drop callbacks
// share it, so either one can answer the caller.
struct ResizeJob {
    DetectedFile photo;
    int limit = 0;
    Completer<std::optional<ProcessedImage>> completion;
};

// The text from the last dot on, lower-cased: "IMG.HEIC" gives ".heic", "a.heic.jpg" gives ".jpg",
// and a name without a dot gives an empty string, which matches no rejected extension.
QString extensionOf(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Turns a captured exception into log text: what() for standard exceptions, a fixed phrase for
// anything else.
QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// Decode-resize-encode of one photo on worker `index`. The pipeline records each step it
// reaches, so the log tells how far a photo got, also when a later step throws.
std::optional<QByteArray> resizeOnWorker(ImageWork& work, const Log& log, int index,
                                         const QString& name, const QByteArray& bytes, int limit) {
    const QString quoted = u'"' + name + u'"';
    UploadResizeSteps steps;
    std::exception_ptr failure;
    try {
        work.resizeForUpload(bytes, limit, steps);
    } catch (...) {
        failure = std::current_exception();
    }

    // Nothing decoded and nothing thrown means the input is not a raster image the work can read,
    // so the original is uploaded.
    if (!steps.decodable && !failure) {
        log.info(quoted + u": not a decodable raster image, uploading as-is"_s);
        return std::nullopt;
    }
    // Logged whenever decoding succeeded, even if a later step threw, so the log shows how far the
    // photo got.
    if (steps.decodable)
        log.info(u"%1: decoded %2x%3 (%4 bytes)"_s.arg(quoted)
                     .arg(steps.width)
                     .arg(steps.height)
                     .arg(bytes.size()));
    if (steps.decodable && steps.withinLimit) {
        log.info(u"%1: already within %2px, uploading original bytes untouched"_s.arg(quoted).arg(
            limit));
        return std::nullopt;
    }
    // A positive new size means the resize step was reached; it is logged before any later failure
    // is reported.
    if (steps.newWidth > 0 && steps.newHeight > 0) {
        log.info(u"%1: resized %2x%3 -> %4x%5 (hadOrientation=%6)"_s.arg(quoted)
                     .arg(steps.width)
                     .arg(steps.height)
                     .arg(steps.newWidth)
                     .arg(steps.newHeight)
                     .arg(steps.hadOrientation ? u"true"_s : u"false"_s));
        if (steps.hadOrientation)
            log.info(quoted + u": normalized orientation tag to 1"_s);
    }
    // A thrown step never fails the job: it is logged and the original file is uploaded instead.
    if (failure) {
        log.info(
            u"[worker %1] decode threw for %2: %3"_s.arg(index).arg(quoted, describe(failure)));
        return std::nullopt;
    }
    // Without an exception and without JPEG bytes there is nothing to replace the original with.
    if (!steps.jpeg)
        return std::nullopt;
    log.info(u"%1: re-encoded as JPEG, %2 bytes (was %3)"_s.arg(quoted)
                 .arg(steps.jpeg->size())
                 .arg(bytes.size()));
    return std::move(steps.jpeg);
}

// Answers a job with an error instead of a result, either when Core is gone at the job's turn or
// when the runner drops the job unrun.
void failShutDown(ResizeJob& job) {
    job.completion.completeError(std::make_exception_ptr(
        std::runtime_error("The image processor shut down before \"" +
                           job.photo.fileName.toStdString() + "\" was processed")));
}

} // namespace

struct ImageProcessor::Core {
    // log is declared before jobs, so it is already constructed when the runner is given it;
    // reordering the two members would hand the runner an unbuilt Log.
    Core(ImageWorkFactory factory, int count)
        : jobs(u"image-processor"_s, count, std::move(factory), log) {}

    const Log log{u"ImageProcessor"};
    TabImageJobRunner jobs;

    Task<std::optional<QByteArray>> resize(const QString& name, QByteArray bytes, int limit) {
        return jobs.runOnWorker(
            [log = log, name, bytes = std::move(bytes), limit](ImageWork& work, int index) {
                return resizeOnWorker(work, log, index, name, bytes, limit);
            });
    }

    // A running job keeps the processor's state alive; a waiting one does not.
    static Task<void> runJob(std::weak_ptr<Core> weak, std::shared_ptr<ResizeJob> job) {
        // The strong reference taken here keeps Core alive through the read and the resize; if the
        // processor is already destroyed, the job fails with the shutdown error.
        const std::shared_ptr<Core> core = weak.lock();
        if (!core) {
            failShutDown(*job);
            co_return;
        }
        try {
            Task<QByteArray> reading = core->jobs.readFile(job->photo.path);
            QByteArray bytes = co_await std::move(reading);
            Task<std::optional<QByteArray>> resizing =
                core->resize(job->photo.fileName, std::move(bytes), job->limit);
            std::optional<QByteArray> reply = co_await std::move(resizing);
            // An empty reply means the original file goes up unchanged, so the caller gets no
            // ProcessedImage.
            if (reply)
                job->completion.complete(ProcessedImage{std::move(*reply)});
            else
                job->completion.complete(std::nullopt);
        } catch (...) {
            // A read failure or a worker failure reaches the caller of process() through the
            // completer.
            job->completion.completeError(std::current_exception());
        }
    }
};

ImageProcessor::ImageProcessor(ImageWorkFactory factory, std::optional<int> workerCount) {
    const int count = workerCount.value_or(defaultWorkerCount());
    // Only an explicit count can be below one; the default is clamped to at least one.
    if (count < 1)
        throw std::invalid_argument("ImageProcessor needs at least one worker");
    m_core = std::make_shared<Core>(std::move(factory), count);
}

ImageProcessor::~ImageProcessor() {
    // Closing the runner ends the waiting jobs; Core itself lives on while a running job still
    // holds it.
    m_core->jobs.close();
}

int ImageProcessor::workerCount() const noexcept {
    return m_core->jobs.workerCount();
}

int ImageProcessor::defaultWorkerCount() {
    // Clamped to 1..2 and cached in a static: 8 logical processors give 2, and a reported count of
    // 1 gives 1.
    static const int count = std::clamp(QThread::idealThreadCount(), 1, 2);
    return count;
}

Task<std::optional<ProcessedImage>> ImageProcessor::process(QString tabId, DetectedFile photo,
                                                            std::optional<int> limit) {
    const Log& log = m_core->log;
    const QString quoted = u'"' + photo.fileName + u'"';
    log.info(u"process start: %1 maxDimension=%2"_s.arg(quoted, limit ? QString::number(*limit)
                                                                      : u"null"_s));

    const QString extension = extensionOf(photo.fileName);
    // Checked on the name alone, before the file is read or queued.
    if (extension == u".heic"_s || extension == u".heif"_s) {
        log.info(u"rejected %1: HEIC/HEIF not supported"_s.arg(quoted));
        throw UnsupportedImageFormatException(
            u"HEIC/HEIF photos aren't supported yet \u2014 please export %1 as JPEG before "
            "uploading."_s.arg(quoted));
    }
    // With no limit no job is queued and the caller gets nothing at once.
    if (!limit) {
        log.info(quoted + u": original resolution selected, no resize"_s);
        co_return std::nullopt;
    }

    // Only the queue keeps the completer itself; this frame waits on its state, so a job that is
    // dropped unanswered still wakes it.
    auto job = std::make_shared<ResizeJob>(ResizeJob{.photo = std::move(photo), .limit = *limit});
    Task<std::optional<ProcessedImage>> result = job->completion.future();
    // The job holds Core only weakly, so queued work does not keep the processor's state alive.
    const std::weak_ptr<Core> weak = m_core;
    // The job is queued under its tab id; run performs it, and drop answers it with the shutdown
    // error when the runner discards it unrun.
    m_core->jobs.submit(tabId, {.run = [weak, job] { return Core::runJob(weak, job); },
                                .drop = [job] { failShutDown(*job); }});
    // `this` is not touched after this point: the processor may be gone when the result comes.
    co_return co_await std::move(result);
}

} // namespace zorvek
