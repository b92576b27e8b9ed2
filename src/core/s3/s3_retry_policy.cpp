/*
 * Decides whether a failed S3 call is made again and how long to wait first. waitBeforeRetry
 * checks the attempt limit, then isTransient, and only then asks backoff for a wait. backoff
 * scales a random draw by a ceiling that doubles with each attempt.
 */
#include "core/s3/s3_retry_policy.h"

#include "core/s3/s3_error.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace zorvek {

namespace {

bool isTransientStatus(int status) {
    return status == 500 || status == 502 || status == 503 || status == 504;
}

bool isTransientCode(const QString& code) {
    return code == u"SlowDown" || code == u"RequestTimeout" || code == u"InternalError";
}

} // namespace

S3RetryPolicy::S3RetryPolicy()
    : S3RetryPolicy(defaultMaxAttempts) {}

// The clamp keeps at least one attempt, so 0 or -2 still makes the call once. An empty `random`
// falls back to the global generator.
S3RetryPolicy::S3RetryPolicy(int maxAttempts, Random random)
    : m_maxAttempts(std::max(maxAttempts, 1))
    , m_random(random ? std::move(random)
                      : Random([] { return QRandomGenerator::global()->generateDouble(); })) {}

std::optional<std::chrono::milliseconds> S3RetryPolicy::waitBeforeRetry(const S3Error& error,
                                                                        int attempt) const {
    // Attempts count from 1. With 3 attempts, the failures of attempts 1 and 2 get a wait, and the
    // failure of attempt 3 is final.
    if (attempt >= m_maxAttempts || !isTransient(error))
        return std::nullopt;
    return backoff(attempt);
}

bool S3RetryPolicy::isTransient(const S3Error& error) {
    switch (error.kind()) {
    case S3Error::Kind::service:
        return isTransientCode(error.code()) ||
               (error.httpStatus() && isTransientStatus(*error.httpStatus()));
    case S3Error::Kind::transport:
        // A transport error whose connection is failed, or left unset, is final.
        return error.connection() && *error.connection() != S3Error::Connection::failed;
    case S3Error::Kind::malformed:
        break;
    }
    return false;
}

std::chrono::milliseconds S3RetryPolicy::backoff(int attempt) const {
    // 2^(attempt - 1) passes the cap long before it could overflow; clamp the exponent anyway.
    const double ceiling = std::min(static_cast<double>(maxDelay.count()),
                                    static_cast<double>(baseDelay.count()) *
                                        std::exp2(std::clamp(attempt - 1, 0, 30)));
    // Example: after attempt 3 the ceiling is min(20000, 100 x 4) = 400 ms, and a draw of 0.5
    // waits 200 ms. Clamping the draw keeps the wait within [0, ceiling] whatever the generator
    // returns.
    const double drawn = std::clamp(m_random(), 0.0, 1.0);
    return std::chrono::milliseconds(
        static_cast<std::chrono::milliseconds::rep>(std::floor(drawn * ceiling)));
}

} // namespace zorvek
