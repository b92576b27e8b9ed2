#pragma once

#include "features/tab/data/file_status.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QTypeInfo>

#include <cstddef>
#include <functional>
#include <optional>

namespace zorvek {

// The fields DetectedFile::copyWith may change; a member left empty keeps the field's value.
struct DetectedFileChanges {
    std::optional<FileStatus> status;
    std::optional<QString> thumbnailPath;
    std::optional<double> uploadProgress;
};

// One photo known to a tab. Its identity is `path`: equality and hashing look at nothing else,
// so a photo whose status or thumbnail changed is still the same element of a set or a list.
struct DetectedFile {
    QString path;     // absolute path of the photo file
    QString fileName; // the name shown and sent to the service
    // When the tab learnt of the photo, held in UTC: a list of tens of thousands converts it to
    // epoch milliseconds for the store, which for local time costs a time-zone lookup each.
    QDateTime detectedAt;
    FileStatus status = FileStatus::pending;
    double uploadProgress = 0.0;          // 0.0 to 1.0; 1.0 when done
    std::optional<QString> thumbnailPath; // the cached preview, once one has been made

    // `path`, `fileName` and `detectedAt` never change, and a thumbnail once set stays set.
    DetectedFile copyWith(const DetectedFileChanges& changes) const {
        DetectedFile next = *this;
        if (changes.status)
            next.status = *changes.status;
        if (changes.thumbnailPath)
            next.thumbnailPath = *changes.thumbnailPath;
        if (changes.uploadProgress)
            next.uploadProgress = *changes.uploadProgress;
        return next;
    }

    friend bool operator==(const DetectedFile& a, const DetectedFile& b) {
        return a.path == b.path;
    }
};

inline std::size_t qHash(const DetectedFile& file, std::size_t seed = 0) noexcept {
    return qHash(file.path, seed);
}

} // namespace zorvek

template <>
struct std::hash<zorvek::DetectedFile> {
    std::size_t operator()(const zorvek::DetectedFile& file) const noexcept {
        return std::hash<QString>{}(file.path);
    }
};

// Its members are all relocatable, so a list of tens of thousands grows (and takes a chunk at its
// front) by moving memory instead of copying every photo one by one.
Q_DECLARE_TYPEINFO(zorvek::DetectedFile, Q_RELOCATABLE_TYPE);
