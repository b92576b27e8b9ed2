// Which failed S3 calls are made again and how long the client waits first, with the random
// draw fixed so that every wait is known.
#include "core/s3/s3_error.h"
#include "core/s3/s3_retry_policy.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Connection = S3Error::Connection;

// A service error with the given HTTP status and code. Only status and code vary between the cases
// below.
S3Error service(int status, const QString& code) {
    return S3Error(S3Error::Kind::service, u"PutObject"_s, u"refused"_s, code, status);
}

S3Error transport(Connection connection) {
    return S3Error::transport(u"UploadPart"_s, u"no answer"_s, connection);
}

// Fixes the random draw at value, so every wait is a known fraction of the backoff ceiling.
S3RetryPolicy drawing(double value, int maxAttempts = 3) {
    return S3RetryPolicy(maxAttempts, [value] { return value; });
}

TEST(S3RetryPolicyTest, OnlyThePassingTroubleOfTheServiceOrTheConnectionIsRetried) {
    struct Case {
        const char* name;
        S3Error error;
        bool transient;
    };
    // Status alone does not decide. 400 is retried for RequestTimeout but not for EntityTooSmall,
    // 200 is retried when the code is InternalError, and 501 is refused while 500 and 502 to 504
    // are retried.
    const Case cases[] = {
        {"500 InternalError", service(500, u"InternalError"_s), true},
        {"502 without a document", service(502, QString()), true},
        {"503 SlowDown", service(503, u"SlowDown"_s), true},
        {"503 ServiceUnavailable", service(503, u"ServiceUnavailable"_s), true},
        {"504 without a document", service(504, QString()), true},
        {"400 RequestTimeout", service(400, u"RequestTimeout"_s), true},
        {"a completion answered 200 with InternalError", service(200, u"InternalError"_s), true},
        {"403 SignatureDoesNotMatch", service(403, u"SignatureDoesNotMatch"_s), false},
        {"403 RequestTimeTooSkewed", service(403, u"RequestTimeTooSkewed"_s), false},
        {"404 NoSuchUpload", service(404, u"NoSuchUpload"_s), false},
        {"400 EntityTooSmall", service(400, u"EntityTooSmall"_s), false},
        {"501 NotImplemented", service(501, u"NotImplemented"_s), false},
        {"connection refused", transport(Connection::refused), true},
        {"connection closed or reset", transport(Connection::closed), true},
        {"transfer timed out", transport(Connection::timedOut), true},
        {"no such host", transport(Connection::failed), false},
        {"an answer without an upload id",
         S3Error(S3Error::Kind::malformed, u"CreateMultipartUpload"_s, u"no UploadId"_s, {}, 200),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(S3RetryPolicy::isTransient(c.error), c.transient);
        // waitBeforeRetry must agree with isTransient: it offers a wait exactly when the error is
        // transient.
        EXPECT_EQ(drawing(0.5).waitBeforeRetry(c.error, 1).has_value(), c.transient);
    }
}

TEST(S3RetryPolicyTest, TheLastAttemptIsNeverFollowedByAnother) {
    const S3Error slowDown = service(503, u"SlowDown"_s);
    // With draw 0.5 the wait is half the attempt's ceiling. Attempt 1 has a 100 ms ceiling and
    // waits 50 ms, attempt 2 has 200 ms and waits 100 ms, and attempt 3 of 3 gets no wait.
    EXPECT_EQ(drawing(0.5).waitBeforeRetry(slowDown, 1), 50ms);
    EXPECT_EQ(drawing(0.5).waitBeforeRetry(slowDown, 2), 100ms);
    EXPECT_EQ(drawing(0.5).waitBeforeRetry(slowDown, 3), std::nullopt);

    // A single attempt (support turning retries off), and nonsense counted as that.
    for (int maxAttempts : {1, 0, -4}) {
        SCOPED_TRACE(maxAttempts);
        // Zero and negative counts are clamped to one attempt, so no retry is offered.
        const S3RetryPolicy once = drawing(0.5, maxAttempts);
        EXPECT_EQ(once.maxAttempts(), 1);
        EXPECT_EQ(once.waitBeforeRetry(slowDown, 1), std::nullopt);
    }
    EXPECT_EQ(S3RetryPolicy().maxAttempts(), 3);
    // With five attempts, attempt 4 still waits: its ceiling is 800 ms, halved to 400 ms.
    EXPECT_EQ(drawing(0.5, 5).waitBeforeRetry(slowDown, 4), 400ms);
}

TEST(S3RetryPolicyTest, WaitsDoubleFromAHundredMillisecondsUpToTwentySecondsScaledByTheDraw) {
    struct Case {
        int attempt;
        double draw;
        std::chrono::milliseconds wait;
    };
    // The ceiling starts at 100 ms and doubles per attempt up to 20000 ms, then is scaled by the
    // draw and truncated. Attempt 8 gives 12800 × 0.999 = 12787.2, so 12787. Attempt 9 would reach
    // 25600 but is capped, so 0.999 gives 19980. Attempt 1000 shows the doubling cannot overflow.
    const Case cases[] = {
        {1, 0.0, 0ms},     {1, 0.999, 99ms},     {1, 0.5, 50ms},       {2, 0.999, 199ms},
        {3, 0.999, 399ms}, {4, 0.25, 200ms},     {8, 0.999, 12787ms},  {9, 0.999, 19980ms},
        {9, 0.5, 10000ms}, {40, 0.999, 19980ms}, {1000, 0.5, 10000ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "attempt " << c.attempt << " draw " << c.draw);
        EXPECT_EQ(drawing(c.draw).backoff(c.attempt), c.wait);
    }
}

TEST(S3RetryPolicyTest, TheSystemDrawSpreadsWaitsOverTheWholeRange) {
    // The default policy uses a real random draw. Attempt 3's ceiling is 400 ms, so over 1000
    // draws the shortest wait should fall below 100 ms and the longest between 300 and 400 ms.
    const S3RetryPolicy policy;
    std::chrono::milliseconds shortest = S3RetryPolicy::maxDelay;
    std::chrono::milliseconds longest = 0ms;
    for (int i = 0; i < 1000; ++i) {
        const std::chrono::milliseconds wait = policy.backoff(3);
        shortest = std::min(shortest, wait);
        longest = std::max(longest, wait);
    }
    EXPECT_GE(shortest, 0ms);
    EXPECT_LT(shortest, 100ms);
    EXPECT_GT(longest, 300ms);
    EXPECT_LT(longest, 400ms);
}

} // namespace
} // namespace zorvek
