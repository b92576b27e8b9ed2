/*
 * Stands in for the uploader's two outside sources. ManualPhotoUploader keeps each upload as a
 * Call whose outcome the test completes with succeed, fail or failAllOpen, so the test decides
 * when and how each upload ends. ScriptedAlbumSettings records each requested album and counts
 * requests in flight. It answers each request after one event-loop turn, with whatever response is
 * set at that moment.
 */
#pragma once

#include "core/async/completer.h"
#include "core/async/task.h"
#include "core/async/timer_awaiter.h"
#include "core/network/api_response.h"
#include "features/uploader/data/album_settings_source.h"
#include "features/uploader/data/event_detail.h"
#include "features/uploader/data/photo_uploader.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>

namespace zorvek::test {

// Uploads that end when the test says so.
class ManualPhotoUploader final : public PhotoUploader {
public:
    // Everything the controller passed for one upload, plus the outcome the upload waits on.
    struct Call {
        DetectedFile photo;
        QString albumId;
        std::optional<int> maxDimension;
        // Calling it lets a test report progress back into the controller.
        UploadProgress progress;
        QString sectionId;
        QString tabId;
        Completer<void> outcome;
    };

    Task<void> upload(DetectedFile photo, QString albumId, std::optional<int> maxDimension,
                      UploadProgress progress, QString sectionId, QString tabId) override {
        Completer<void> outcome;
        calls.push_back(Call{.photo = std::move(photo),
                             .albumId = std::move(albumId),
                             .maxDimension = maxDimension,
                             .progress = std::move(progress),
                             .sectionId = std::move(sectionId),
                             .tabId = std::move(tabId),
                             .outcome = outcome});
        // The upload stays suspended here until succeed, fail or failAllOpen completes this call's
        // outcome.
        co_await outcome.wait();
    }

    // The latest upload of `path` (into `albumId`, when given).
    Call& call(const QString& path, const std::optional<QString>& albumId = {}) {
        // Searches newest first, so the latest upload of a path wins. With no match it throws
        // out_of_range naming the path.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->photo.path == path && (!albumId || it->albumId == *albumId))
                return *it;
        throw std::out_of_range("no upload of " + path.toStdString());
    }
    void succeed(const QString& path, const std::optional<QString>& albumId = {}) {
        call(path, albumId).outcome.complete();
    }
    void fail(const QString& path, std::exception_ptr error) {
        call(path).outcome.completeError(std::move(error));
    }
    QStringList paths() const {
        QStringList started;
        for (const Call& c : calls)
            started << c.photo.path;
        return started;
    }
    // Ends every upload still running, so that nothing outlives the test.
    void failAllOpen() {
        for (Call& c : calls)
            c.outcome.completeError(std::make_exception_ptr(std::runtime_error("test ended")));
    }

    // A deque keeps references to earlier Calls valid as new uploads are pushed at the back.
    std::deque<Call> calls;
};

// Album settings answered after a turn of the event loop, with the envelope the test sets.
class ScriptedAlbumSettings final : public AlbumSettingsSource {
public:
    Task<ApiResponse<EventDetail>> getEventDetail(QString albumId) override {
        requests << albumId;
        ++inFlight;
        // inFlight stays raised across the yield, so the fixture can wait for every request to
        // finish.
        co_await yieldToEventLoop();
        --inFlight;
        // response is read after the yield, so a change made before the request resumes is what it
        // returns.
        co_return response;
    }

    static ApiResponse<EventDetail> limitedTo(bool large, bool small) {
        EventDetail detail;
        detail.uploadResolution.large.selected = large;
        detail.uploadResolution.small.selected = small;
        return ApiResponse<EventDetail>::success(200, detail);
    }

    // Default: only small is selected, which the tests see as maxDimension 1200.
    ApiResponse<EventDetail> response = limitedTo(false, true);
    QStringList requests;
    int inFlight = 0;
};

} // namespace zorvek::test
