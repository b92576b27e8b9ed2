#include "features/watcher/data/thumbnail_service.h"

#include "core/async/completer.h"
#include "core/async/timer_awaiter.h"
#include "core/imaging/tab_image_job_runner.h"
#include "core/logging/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorvek {

using namespace Qt::StringLiterals;

namespace {

using Answer = std::optional<QString>;

struct ThumbnailJob {
    QString photoPath;
    QString cacheFile;
    Completer<Answer> completion;
    bool answered = false; // by the cache look-up, the job itself, or its drop
};

QString extensionOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot < 0 ? QString() : path.mid(dot).toLower();
}

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

Task<Answer> answered(Answer answer) {
    co_return answer;
}

} // namespace

struct ThumbnailService::Core : std::enable_shared_from_this<Core> {
    Core(const QString& temp, ImageWorkFactory factory, int count)
        : folder(QDir::toNativeSeparators(QDir(temp).filePath(u"zorvek_thumbnails"_s)))
        , jobs(u"thumbnail"_s, count, std::move(factory), log) {}

    const Log log{u"ThumbnailService"};
    const QString folder;
    bool folderMade = false;

    std::unordered_map<QString, Completer<Answer>> inFlight;
    TabImageJobRunner jobs;

    QString cacheFile(const QString& photoPath) const {
        const QByteArray digest =
            QCryptographicHash::hash(photoPath.toUtf8(), QCryptographicHash::Sha1).toHex();
        return folder + QDir::separator() + QString::fromLatin1(digest) + u".jpg"_s;
    }

    QString cacheFileCreatingFolder(const QString& photoPath) {
        if (!folderMade) {
            // A folder that cannot be made shows up as the write's error of each job.
            QDir().mkpath(folder);
            folderMade = true;
        }
        return cacheFile(photoPath);
    }

    void settle(const QString& photoPath, Completer<Answer>& completion, Answer answer) {
        completion.complete(std::move(answer));
        inFlight.erase(photoPath);
    }

    // The first answer counts: the cache look-up and the job itself may both find one.
    void finish(ThumbnailJob& job, Answer answer) {
        if (job.answered)
            return;
        job.answered = true;
        settle(job.photoPath, job.completion, std::move(answer));
    }

    // The jobs queued during this turn of the event loop, whose cache files one look-up on the
    // I/O thread checks together, so that previews already made are answered at once and
    // together rather than each in its job's turn.
    std::vector<std::shared_ptr<ThumbnailJob>> toLookUp;

    void lookUpInCache(std::shared_ptr<ThumbnailJob> job) {
        toLookUp.push_back(std::move(job));
        if (toLookUp.size() == 1)
            lookUpBatch(weak_from_this()).detach();
    }

    static Task<void> lookUpBatch(std::weak_ptr<Core> weak) {
        co_await yieldToEventLoop();
        const std::shared_ptr<Core> core = weak.lock();
        if (!core)
            co_return;
        const std::vector<std::shared_ptr<ThumbnailJob>> batch = std::exchange(core->toLookUp, {});
        QStringList files;
        files.reserve(static_cast<qsizetype>(batch.size()));
        for (const auto& job : batch)
            files.append(job->cacheFile);
        QList<bool> found;
        try {
            Task<QList<bool>> looking = core->jobs.filesExist(std::move(files));
            found = co_await std::move(looking);
        } catch (...) {
            // Each job then looks for its file itself.
            co_return;
        }
        for (std::size_t i = 0; i < batch.size(); ++i)
            if (found.value(static_cast<qsizetype>(i)))
                core->finish(*batch[i], batch[i]->cacheFile);
    }

    void start(const QString& tabId, const QString& photoPath, Completer<Answer> completion) {
        QString file = cacheFileCreatingFolder(photoPath);
        // Queued at once, so that a cancelTab() right after a request already sees it; whether the
        // cache holds the photo is looked up on the I/O thread, as a drop of thousands would
        // otherwise stat as many files on the UI thread.
        auto job = std::make_shared<ThumbnailJob>(
            ThumbnailJob{photoPath, std::move(file), std::move(completion)});
        const std::weak_ptr<Core> weak = weak_from_this();
        jobs.submit(tabId, {.run = [weak, job] { return runJob(weak, job); },
                            .drop =
                                [weak, job] {
                                    if (const auto core = weak.lock())
                                        core->finish(*job, std::nullopt);
                                    else if (!job->answered)
                                        job->completion.complete(std::nullopt);
                                }});
        if (!job->answered)
            lookUpInCache(job);
    }

    Task<std::optional<QByteArray>> makeThumbnail(const QString& path, QByteArray bytes) {
        return jobs.runOnWorker([log = log, path, bytes = std::move(bytes)](
                                    ImageWork& work, int index) -> std::optional<QByteArray> {
            try {
                return work.makeThumbnail(bytes, thumbnailEdge);
            } catch (...) {
                log.info(u"[worker %1] decode threw for \"%2\": %3"_s.arg(index).arg(
                    path, describe(std::current_exception())));
                return std::nullopt;
            }
        });
    }

    // A running job keeps the service's state alive; a waiting one does not.
    static Task<void> runJob(std::weak_ptr<Core> weak, std::shared_ptr<ThumbnailJob> job) {
        const std::shared_ptr<Core> core = weak.lock();
        if (!core) {
            if (!job->answered)
                job->completion.complete(std::nullopt);
            co_return;
        }
        if (job->answered)
            co_return;
        Answer answer;
        try {
            // Its turn may come before the batch's look-up has answered.
            Task<QList<bool>> looking = core->jobs.filesExist({job->cacheFile});
            if (const QList<bool> found = co_await std::move(looking); found.value(0)) {
                core->finish(*job, job->cacheFile);
                co_return;
            }
            if (job->answered)
                co_return;
            Task<QByteArray> reading = core->jobs.readFile(job->photoPath);
            QByteArray bytes = co_await std::move(reading);
            Task<std::optional<QByteArray>> making =
                core->makeThumbnail(job->photoPath, std::move(bytes));
            std::optional<QByteArray> thumbnail = co_await std::move(making);
            if (thumbnail) {
                Task<void> writing =
                    core->jobs.writeFileDurably(job->cacheFile, std::move(*thumbnail));
                co_await std::move(writing);
                answer = job->cacheFile;
            }
        } catch (...) {
            core->log.info(u"generation failed for \"%1\": %2"_s.arg(
                job->photoPath, describe(std::current_exception())));
        }
        core->finish(*job, std::move(answer));
    }
};

ThumbnailService::ThumbnailService(const AppPaths& paths, ImageWorkFactory factory,
                                   std::optional<int> workerCount)
    : m_core(std::make_shared<Core>(paths.temp, std::move(factory),
                                    workerCount.value_or(defaultWorkerCount()))) {}

ThumbnailService::~ThumbnailService() {
    m_core->jobs.close();
}

Task<std::optional<QString>> ThumbnailService::getOrCreate(const QString& tabId,
                                                           const QString& photoPath) {
    const QString extension = extensionOf(photoPath);
    if (extension == u".heic"_s || extension == u".heif"_s)
        return answered(std::nullopt);
    if (auto found = m_core->inFlight.find(photoPath); found != m_core->inFlight.end())
        return found->second.future();
    // The map and the queue keep the completer; the caller waits on its state only, so a request
    // dropped unanswered still wakes it.
    Completer<Answer> completion;
    m_core->inFlight.emplace(photoPath, completion);
    Task<Answer> answer = completion.future();
    m_core->start(tabId, photoPath, std::move(completion));
    return answer;
}

void ThumbnailService::cancelTab(const QString& tabId) {
    const int cancelled = m_core->jobs.cancelTab(tabId);
    if (cancelled == 0)
        return;
    m_core->log.info(
        u"cancelled %1 pending thumbnail(s) for closed tab %2"_s.arg(cancelled).arg(tabId));
}

Task<void> ThumbnailService::deleteThumbnail(QString photoPath) {
    // Only what this frame holds is used after the first suspension.
    const std::shared_ptr<Core> core = m_core;
    try {
        Task<void> removing = core->jobs.removeFile(core->cacheFile(photoPath));
        co_await std::move(removing);
    } catch (...) {
        core->log.info(
            u"delete failed for \"%1\": %2"_s.arg(photoPath, describe(std::current_exception())));
    }
}

Task<void> ThumbnailService::deleteAll(QStringList photoPaths) {
    std::vector<Task<void>> deletions;
    deletions.reserve(static_cast<std::size_t>(photoPaths.size()));
    for (const QString& path : photoPaths)
        deletions.push_back(deleteThumbnail(path));
    for (Task<void>& deletion : deletions)
        co_await std::move(deletion);
}

QString ThumbnailService::cacheFolder() const {
    return m_core->folder;
}

QString ThumbnailService::cacheFileFor(const QString& photoPath) const {
    return m_core->cacheFile(photoPath);
}

int ThumbnailService::workerCount() const noexcept {
    return m_core->jobs.workerCount();
}

int ThumbnailService::defaultWorkerCount() {
    static const int count = std::clamp(QThread::idealThreadCount(), 1, 2);
    return count;
}

} // namespace zorvek
