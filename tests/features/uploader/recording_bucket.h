#pragma once

#include "core/async/task.h"
#include "core/async/timer_awaiter.h"
#include "core/utils/general_error.h"
#include "features/uploader/data/temp_file_uploader.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>

namespace zorvek::test {

// A TempFileUploader that records what it was asked and watches object keys for overlap.
//
// A key is "open" from the start of its put until close(fileName) says its media link reached
// the gateway (or the put failed). Opening a key that is already open is an overlap: two photos
// of the same name between their bucket step and their media link.
//
// Each put takes `putTime` on the event loop, reports progress 0.5 and 1.0, and answers
// "/temp/prod/{fileName}"; a put whose path or name contains "fail-put" fails instead.
class RecordingBucket final : public TempFileUploader {
public:
    struct Put {
        std::optional<QByteArray> bytes;
        QString fileName;
        std::optional<QString> filePath;
        std::optional<UploadSource> source;
    };

    Task<QString> uploadTempFile(std::optional<QByteArray> bytes, QString fileName,
                                 std::optional<QString> filePath, UploadProgress progress,
                                 std::optional<UploadSource> source) override {
        const bool fails = fileName.contains(QStringLiteral("fail-put")) ||
                           filePath.value_or(QString()).contains(QStringLiteral("fail-put"));
        puts.append(Put{bytes, fileName, filePath, source});
        events.append(QStringLiteral("put ") + filePath.value_or(fileName));
        if (open.contains(fileName))
            ++overlaps;
        open.insert(fileName);
        mostOpenAtOnce = std::max(mostOpenAtOnce, static_cast<int>(open.size()));

        auto waiting = delay(putTime);
        co_await waiting;
        if (fails) {
            close(fileName);
            throw GeneralError(QStringLiteral("The bucket refused the object."));
        }
        progress(0.5);
        progress(1.0);
        co_return QStringLiteral("/temp/prod/") + fileName;
    }

    void close(const QString& fileName) {
        events.append(QStringLiteral("link ") + fileName);
        open.remove(fileName);
    }

    std::chrono::milliseconds putTime{20};
    QList<Put> puts;
    QStringList events;
    QSet<QString> open;
    int overlaps = 0;
    int mostOpenAtOnce = 0;
};

} // namespace zorvek::test
