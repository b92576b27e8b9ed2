#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace zorvek {

// What an S3Client tells its owner before it waits to make a failed call again: enough for one
// log line. Nothing in it is secret.
struct S3RetryNotice {
    QString operation; // "UploadPart"
    QString key;
    std::optional<int> partNumber;
    int attempt = 0; // the attempt about to be made, from 2
    int maxAttempts = 0;
    std::chrono::milliseconds wait{0};
    QString reason; // the failure's detail: "SlowDown (503): Please reduce your request rate."
};

} // namespace zorvek
