#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace zorvek {

class S3Error;

// When a failed S3 call is made again and how long the client waits first. It retries what S3's
// own clients retry, because repeating it is safe and it usually passes: the service's passing
// trouble (500, 502, 503, 504; SlowDown, RequestTimeout, InternalError, whatever the status) and
// a connection refused, closed or timed out before the answer. A refusal of the request itself
// (403, 404, NoSuchUpload) or an answer that cannot be used would only fail again.
//
// The waits are "full jitter" exponential backoff: after the n-th failed attempt, a time drawn
// evenly from 0 to min(maxDelay, baseDelay x 2^(n-1)), so that many uploads throttled at once
// spread out instead of coming back together. A plain value, copied freely.
class S3RetryPolicy {
public:
    // A number drawn evenly from [0, 1).
    using Random = std::function<double()>;

    static constexpr int defaultMaxAttempts = 3;
    static constexpr std::chrono::milliseconds baseDelay{100};
    static constexpr std::chrono::milliseconds maxDelay{20'000};

    // Up to defaultMaxAttempts attempts, waits drawn from the system's generator.
    S3RetryPolicy();
    // `maxAttempts` counts the first attempt (1: no retry; below 1 counts as 1). Without
    // `random` the waits are drawn from the system's generator.
    explicit S3RetryPolicy(int maxAttempts, Random random = {});

    int maxAttempts() const noexcept { return m_maxAttempts; }

    // The wait before the next attempt of a call whose attempt number `attempt` (from 1) failed
    // with `error`; nothing when the call has to fail with it.
    std::optional<std::chrono::milliseconds> waitBeforeRetry(const S3Error& error,
                                                             int attempt) const;

    static bool isTransient(const S3Error& error);
    // A wait after the failed attempt number `attempt`, drawn as above.
    std::chrono::milliseconds backoff(int attempt) const;

private:
    int m_maxAttempts;
    Random m_random;
};

} // namespace zorvek
