#pragma once

#include <QString>

namespace zorvek {

// The texts of the two status columns. They are compared exactly; album_upload_records may also
// hold "uploading" or any other text from older files, all of which read as "not yet uploaded".
struct RecordStatus {
    static inline const QString pending = QStringLiteral("pending");
    static inline const QString success = QStringLiteral("success");
    static inline const QString failed = QStringLiteral("failed");
};

} // namespace zorvek
