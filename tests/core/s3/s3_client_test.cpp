// The client against a scripted HTTP server: what goes on the wire, and how each kind of answer
// becomes a result or an S3Error. The signatures themselves are checked against AWS's signer in
// sigv4_signer_test.cpp and by the local stack's S3 front in the stack tests.
#include "core/async/sync_wait.h"
#include "core/async/worker_pool.h"
#include "core/s3/s3_client.h"
#include "core/s3/s3_error.h"
#include "core/s3/sigv4_signer.h"
#include "support/fake_http_server.h"
#include "support/qt_printers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test::FakeHttpServer;
using test::FakeResponse;

// One attempt unless told otherwise, so that a test of one failure sees exactly that; the waits
// between attempts are drawn as half their ceiling (50 ms, then 100 ms).
S3ClientConfig configFor(const QUrl& endpoint, int maxAttempts = 1) {
    // Path style puts the bucket as the first path segment, which is why recorded paths begin with
    // the bucket name. The random source returns 0.5 for every wait.
    return S3ClientConfig{.bucket = u"zorvek-upload-temp"_s,
                          .region = u"ap-southeast-1"_s,
                          .accessKeyId = u"AKIAEXAMPLEEXAMPLE00"_s,
                          .secretAccessKey = u"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"_s,
                          .endpoint = endpoint,
                          .pathStyle = true,
                          .retry = S3RetryPolicy(maxAttempts, [] { return 0.5; })};
}

// Answers the requests with `answers` in turn, the last one over and over.
void answerInTurn(FakeHttpServer& server, QList<FakeResponse> answers) {
    // The counter is captured by value in a mutable lambda, and min clamps it to the last index.
    // For answers {failure, success}, calls 0, 1 and 2 get indices 0, 1 and 1.
    server.setHandler([answers, next = qsizetype(0)](const test::RecordedRequest&) mutable {
        return answers.at(std::min(next++, answers.size() - 1));
    });
}

FakeResponse s3ErrorAnswer(int status, const char* code) {
    // The message is always "Try again.", so retry reasons read like "SlowDown (503): Try again.".
    return FakeResponse::text(
        status, QByteArray("<Error><Code>") + code + "</Code><Message>Try again.</Message></Error>",
        "application/xml");
}

// Runs the task to completion within 20 seconds. Returns the S3Error it threw, or nullopt if it
// succeeded; any other exception escapes and fails the test.
template <typename T>
std::optional<S3Error> failureOf(Task<T> task) {
    try {
        syncWait(std::move(task), 20s);
    } catch (const S3Error& error) {
        return error;
    }
    return std::nullopt;
}

TEST(S3ClientTest, PutSendsTheWholeBodySignedAndNothingElse) {
    FakeHttpServer server;
    server.respondWith(FakeResponse::text(200, {}, {}));
    S3Client client(configFor(server.baseUrl()));
    const QByteArray body = "\xff\xd8 photo bytes";
    // The key holds a space, a plus and a hash. None of them may be taken as a query or fragment,
    // so the path must come back whole and the query empty.
    syncWait(client.putObject(u"temp/prod/a b+c#d.jpg"_s, body), 20s);

    ASSERT_EQ(server.requests().size(), 1);
    const test::RecordedRequest& request = server.requests().front();
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.path, u"/zorvek-upload-temp/temp/prod/a b+c#d.jpg"_s);
    EXPECT_TRUE(request.rawQuery.isEmpty());
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.header("content-length"), QByteArray::number(body.size()));
    EXPECT_EQ(request.header("host"), server.baseUrl().authority().toUtf8());
    // The payload hash is computed by the signer's own helper over the exact body bytes sent.
    EXPECT_EQ(request.header("x-amz-content-sha256"), Sigv4Signer::payloadHash(body));
    const QByteArray date = request.header("x-amz-date");
    // The date has eight digits, a T, six digits and a Z; its first eight characters are the day
    // used in the credential scope checked next.
    EXPECT_TRUE(
        QRegularExpression(u"^\\d{8}T\\d{6}Z$"_s).match(QString::fromLatin1(date)).hasMatch());
    EXPECT_TRUE(request.header("authorization")
                    .startsWith("AWS4-HMAC-SHA256 Credential=AKIAEXAMPLEEXAMPLE00/" + date.left(8) +
                                "/ap-southeast-1/s3/aws4_request, "
                                "SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature="));
    // Only host, the content hash and the date are signed. None of these optional headers may be
    // added, because S3 would act on them.
    for (const char* absent : {"content-type", "content-md5", "x-amz-acl", "x-amz-checksum-sha256",
                               "x-amz-storage-class"})
        EXPECT_FALSE(request.hasHeader(absent)) << absent;
}

// text is compared whole, or only as a prefix when the tail comes from an XML parser or a socket
// error. code is empty when there is no error document, and status is unset when no HTTP answer
// arrived.
struct AnswerCase {
    const char* name;
    std::function<Task<void>(S3Client&)> call;
    FakeResponse answer;
    S3Error::Kind kind;
    const char* text; // the whole text form, or its start when `prefixOnly`
    bool prefixOnly;
    const char* code;
    std::optional<int> status;
};

Task<void> createUpload(S3Client& client) {
    // The upload id is awaited and discarded so that every case shares the Task<void>(S3Client&)
    // shape.
    Task<QString> creating = client.createMultipartUpload(u"temp/prod/a.jpg"_s);
    co_await std::move(creating);
}

Task<void> uploadFirstPart(S3Client& client) {
    // The slice covers all 16 bytes of the shared buffer, starting at offset 0.
    auto buffer = std::make_shared<const QByteArray>(QByteArray(16, 'x'));
    Task<QString> uploading =
        client.uploadPart(u"temp/prod/a.jpg"_s, u"id"_s, 1, ByteSlice(buffer, 0, 16));
    co_await std::move(uploading);
}

Task<void> complete(S3Client& client) {
    // complete and put already return Task<void>, so they hand back the client's task unchanged.
    return client.completeMultipartUpload(u"temp/prod/a.jpg"_s, u"id"_s,
                                          {{.partNumber = 1, .etag = u"\"e\""_s}});
}

Task<void> put(S3Client& client) {
    return client.putObject(u"temp/prod/a.jpg"_s, "x");
}

TEST(S3ClientTest, EveryUnusableAnswerIsAnS3ErrorThatSaysWhy) {
    // A 200 answer can still fail: an Error document in a completion is a service error, and a
    // missing UploadId or ETag, or a body that is not XML, is malformed.
    const AnswerCase cases[] = {
        {"refusal", put,
         FakeResponse::text(403,
                            "<Error><Code>SignatureDoesNotMatch</Code><Message>The request "
                            "signature we calculated does not match</Message></Error>",
                            "application/xml"),
         S3Error::Kind::service,
         "Exception: S3 PutObject failed: SignatureDoesNotMatch (403): The request signature we "
         "calculated does not match",
         false, "SignatureDoesNotMatch", 403},
        {"failing status without a document", put,
         FakeResponse::text(502, "<html>Bad gateway</html>"), S3Error::Kind::service,
         "Exception: S3 PutObject failed: HTTP status 502, without an S3 error document", false, "",
         502},
        {"no upload id", createUpload,
         FakeResponse::text(200,
                            "<InitiateMultipartUploadResult><Key>k</Key>"
                            "</InitiateMultipartUploadResult>",
                            "application/xml"),
         S3Error::Kind::malformed,
         "Exception: S3 CreateMultipartUpload failed: the answer holds no UploadId", false, "",
         200},
        {"initiation that is not XML", createUpload, FakeResponse::text(200, "OK"),
         S3Error::Kind::malformed,
         "Exception: S3 CreateMultipartUpload failed: the answer is not well-formed XML: ", true,
         "", 200},
        {"part without an ETag", uploadFirstPart, FakeResponse::text(200, {}, {}),
         S3Error::Kind::malformed,
         "Exception: S3 UploadPart failed: the answer for part 1 holds no ETag", false, "", 200},
        {"completion that failed after all", complete,
         FakeResponse::text(200,
                            "<?xml version=\"1.0\"?>\n<Error><Code>InternalError</Code><Message>"
                            "We encountered an internal error. Please try again.</Message></Error>",
                            "application/xml"),
         S3Error::Kind::service,
         "Exception: S3 CompleteMultipartUpload failed: InternalError (200): We encountered an "
         "internal error. Please try again.",
         false, "InternalError", 200},
        {"completion with an empty answer", complete, FakeResponse::text(200, {}, {}),
         S3Error::Kind::malformed,
         "Exception: S3 CompleteMultipartUpload failed: the answer is not well-formed XML: ", true,
         "", 200},
        {"dropped connection", put, FakeResponse::drop(), S3Error::Kind::transport,
         "Exception: S3 PutObject failed: no answer from the storage service (", true, "",
         std::nullopt},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and client, so recorded requests and answers never carry
        // over between cases.
        FakeHttpServer server;
        server.respondWith(c.answer);
        S3Client client(configFor(server.baseUrl()));
        const std::optional<S3Error> error = failureOf(c.call(client));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind);
        if (c.prefixOnly)
            EXPECT_TRUE(std::string(error->what()).starts_with(c.text)) << error->what();
        else
            EXPECT_STREQ(error->what(), c.text);
        EXPECT_EQ(error->code(), QString::fromUtf8(c.code));
        // A dropped connection has no HTTP status, so the expected status is nullopt.
        EXPECT_EQ(error->httpStatus(), c.status);
    }
}

TEST(S3ClientTest, NoServerOrASilentOneIsATransportError) {
    // Nothing listens on this port, so the connection is refused before any HTTP exchange takes
    // place.
    S3Client refused(configFor(QUrl(u"http://127.0.0.1:%1"_s.arg(test::closedPort()))));
    const std::optional<S3Error> refusal = failureOf(put(refused));
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->kind(), S3Error::Kind::transport);
    EXPECT_STREQ(refusal->what(),
                 "Exception: S3 PutObject failed: no answer from the storage service "
                 "(Connection refused)");

    FakeHttpServer server;
    server.respondWith(FakeResponse::silent());
    S3ClientConfig config = configFor(server.baseUrl());
    // The 300 ms transfer timeout appears in the message in seconds, as 0.3 s.
    config.transferTimeout = 300ms;
    S3Client waiting(config);
    const std::optional<S3Error> silence = failureOf(put(waiting));
    ASSERT_TRUE(silence.has_value());
    EXPECT_STREQ(silence->what(), "Exception: S3 PutObject failed: no answer from the storage "
                                  "service (nothing was sent or received for 0.3 s)");
}

struct RetryCase {
    const char* name;
    std::function<Task<void>(S3Client&)> call;
    FakeResponse failure;
    FakeResponse success;
    const char* reason; // the start of the retry notice's reason
};

TEST(S3ClientTest, APassingFailureIsTriedAgainAndTheSecondAttemptSucceeds) {
    const FakeResponse stored = FakeResponse::text(200, {}, {});
    const FakeResponse created = FakeResponse::text(
        200,
        "<InitiateMultipartUploadResult><UploadId>u1</UploadId></InitiateMultipartUploadResult>",
        "application/xml");
    const FakeResponse completed = FakeResponse::text(
        200, "<CompleteMultipartUploadResult><Key>k</Key></CompleteMultipartUploadResult>",
        "application/xml");
    // These failures are all retried: 5xx with or without a document, 400 RequestTimeout, a
    // completion answered 200 with an error document, and a dropped completion.
    const RetryCase cases[] = {
        {"503 SlowDown", put, s3ErrorAnswer(503, "SlowDown"), stored, "SlowDown (503): Try again."},
        {"500 InternalError", put, s3ErrorAnswer(500, "InternalError"), stored,
         "InternalError (500): "},
        {"502 without a document", put, FakeResponse::text(502, "<html>Bad gateway</html>"), stored,
         "HTTP status 502"},
        {"504 without a document", createUpload, FakeResponse::text(504, {}), created,
         "HTTP status 504"},
        {"400 RequestTimeout", put, s3ErrorAnswer(400, "RequestTimeout"), stored,
         "RequestTimeout (400)"},
        {"a completion answered 200 with InternalError", complete,
         s3ErrorAnswer(200, "InternalError"), completed, "InternalError (200)"},
        {"a dropped completion", complete, FakeResponse::drop(), completed,
         "no answer from the storage service (Connection closed)"},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server;
        // The first request fails and the second succeeds, so exactly two requests and one retry
        // notice are expected.
        answerInTurn(server, {c.failure, c.success});
        QList<S3RetryNotice> notices;
        S3ClientConfig config = configFor(server.baseUrl(), 3);
        config.onRetry = [&notices](const S3RetryNotice& notice) { notices << notice; };
        S3Client client(config);

        syncWait(c.call(client), 20s);
        EXPECT_EQ(server.requests().size(), 2);
        ASSERT_EQ(notices.size(), 1);
        // The notice numbers the attempt about to be made, 2 of 3, and its wait is 50 ms, half the
        // first ceiling.
        EXPECT_EQ(notices[0].attempt, 2);
        EXPECT_EQ(notices[0].maxAttempts, 3);
        EXPECT_EQ(notices[0].wait, 50ms);
        EXPECT_TRUE(notices[0].reason.startsWith(QString::fromUtf8(c.reason)))
            << notices[0].reason.toStdString();
        EXPECT_EQ(notices[0].key, u"temp/prod/a.jpg"_s);
    }
}

TEST(S3ClientTest, EveryAttemptIsSignedAtItsOwnMoment) {
    FakeHttpServer server;
    answerInTurn(server, {s3ErrorAnswer(503, "SlowDown"), FakeResponse::text(200, {}, {})});
    S3ClientConfig config = configFor(server.baseUrl(), 3);
    // The clock starts thirty seconds before midnight, and each reading advances it twenty
    // minutes. The second attempt therefore falls on the next day, and its credential scope must
    // change day as well.
    QDateTime now = QDateTime(QDate(2026, 12, 16), QTime(23, 59, 30), Qt::UTC);
    // Twenty minutes pass between the attempts: a signature reused would be refused as expired.
    config.clock = [&now] {
        const QDateTime at = now;
        now = now.addSecs(20 * 60);
        return at;
    };
    S3Client client(config);
    syncWait(put(client), 20s);

    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].header("x-amz-date"), "20261216T235930Z");
    EXPECT_EQ(server.requests()[1].header("x-amz-date"), "20261217T001930Z");
    EXPECT_TRUE(server.requests()[1].header("authorization").contains("/20261217/ap-southeast-1/"));
    EXPECT_NE(server.requests()[0].header("authorization"),
              server.requests()[1].header("authorization"));
    // Only the date and signature differ between attempts; the body is sent again unchanged.
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
}

TEST(S3ClientTest, TheLastAttemptsErrorIsWhatTheCallerGets) {
    FakeHttpServer server;
    // The second answer repeats, so the three permitted attempts see 500, 503 and 503. The caller
    // gets the last one.
    answerInTurn(server, {s3ErrorAnswer(500, "InternalError"), s3ErrorAnswer(503, "SlowDown")});
    QList<S3RetryNotice> notices;
    S3ClientConfig config = configFor(server.baseUrl(), 3);
    config.onRetry = [&notices](const S3RetryNotice& notice) { notices << notice; };
    S3Client client(config);
    const std::optional<S3Error> error = failureOf(put(client));

    ASSERT_TRUE(error.has_value());
    EXPECT_STREQ(error->what(), "Exception: S3 PutObject failed: SlowDown (503): Try again.");
    EXPECT_EQ(server.requests().size(), 3);
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[0].attempt, 2);
    EXPECT_EQ(notices[0].wait, 50ms);
    // Each notice gives the error of the attempt before it: the first carries the 500 and the
    // second the 503. The waits double from 50 to 100 ms.
    EXPECT_EQ(notices[0].reason, u"InternalError (500): Try again."_s);
    EXPECT_EQ(notices[1].attempt, 3);
    EXPECT_EQ(notices[1].wait, 100ms);
    EXPECT_EQ(notices[1].reason, u"SlowDown (503): Try again."_s);
}

TEST(S3ClientTest, RefusalsAndUnusableAnswersAreNotTriedAgain) {
    // Other 4xx answers and unparsable bodies are final: one request each, even though three
    // attempts are allowed.
    const std::pair<const char*, FakeResponse> answers[] = {
        {"403 SignatureDoesNotMatch", s3ErrorAnswer(403, "SignatureDoesNotMatch")},
        {"404 NoSuchUpload", s3ErrorAnswer(404, "NoSuchUpload")},
        {"an answer that is not XML", FakeResponse::text(200, "OK")},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        FakeHttpServer server;
        server.respondWith(answer);
        S3Client client(configFor(server.baseUrl(), 3));
        EXPECT_TRUE(failureOf(createUpload(client)).has_value());
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST(S3ClientTest, QtDoesNotSendAPostAgainWhenItsConnectionDrops) {
    FakeHttpServer server;
    server.respondWith(FakeResponse::drop());
    S3Client client(configFor(server.baseUrl(), 1));
    // Both calls fail on a dropped connection with no retry configured. The server sees one
    // request per call, two in all, so Qt's network layer sent nothing again by itself.
    for (const auto& call : {createUpload, complete}) {
        const std::optional<S3Error> error = failureOf(call(client));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->connection(), S3Error::Connection::closed);
        EXPECT_TRUE(std::string(error->what())
                        .ends_with("no answer from the storage service "
                                   "(Connection closed)"))
            << error->what();
    }
    EXPECT_EQ(server.requests().size(), 2);
}

TEST(S3ClientTest, ListPartsReadsEveryPageInPartOrder) {
    FakeHttpServer server;
    // Serves two pages depending on whether the request carries a part marker.
    server.setHandler([](const test::RecordedRequest& request) {
        const auto page = [](const char* marker, bool truncated, const char* parts) {
            return FakeResponse::text(200,
                                      QByteArray("<ListPartsResult><IsTruncated>") +
                                          (truncated ? "true" : "false") +
                                          "</IsTruncated><NextPartNumberMarker>" + marker +
                                          "</NextPartNumberMarker>" + parts + "</ListPartsResult>",
                                      "application/xml");
        };
        // The first page lists parts 1 and 2, says it is truncated, and gives 2 as the next
        // marker.
        if (!request.rawQuery.contains("part-number-marker"))
            return page("2", true,
                        "<Part><PartNumber>1</PartNumber><ETag>\"a\"</ETag><Size>5</Size></Part>"
                        "<Part><PartNumber>2</PartNumber><ETag>\"b\"</ETag><Size>5</Size></Part>");
        return page("3", false,
                    "<Part><PartNumber>3</PartNumber><ETag>\"c\"</ETag><Size>1</Size></Part>");
    });
    S3Client client(configFor(server.baseUrl()));
    const QList<S3ListedPart> parts =
        syncWait(client.listParts(u"temp/prod/a.jpg"_s, u"up/1"_s), 20s);

    ASSERT_EQ(parts.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parts[i].partNumber, i + 1);
    EXPECT_EQ(parts[2].etag, u"\"c\""_s);
    EXPECT_EQ(parts[2].size, 1);
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].method, "GET");
    // The upload id is percent-encoded, with its slash as %2F, and the marker from the first page
    // is appended for the second request.
    EXPECT_EQ(server.requests()[0].rawQuery, "uploadId=up%2F1");
    EXPECT_EQ(server.requests()[1].rawQuery, "uploadId=up%2F1&part-number-marker=2");

    FakeHttpServer stuck;
    // A truncated page that lists no parts and gives marker 0 is reported as a malformed answer.
    stuck.respondWith(
        FakeResponse::text(200,
                           "<ListPartsResult><IsTruncated>true</IsTruncated><NextPartNumberMarker>0"
                           "</NextPartNumberMarker></ListPartsResult>",
                           "application/xml"));
    S3Client stuckClient(configFor(stuck.baseUrl()));
    const std::optional<S3Error> error =
        failureOf(stuckClient.listParts(u"temp/prod/a.jpg"_s, u"up"_s));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), S3Error::Kind::malformed);
}

// The calling thread only starts the request: while the signing worker is held, nothing goes
// out and the caller's event loop keeps running; released, the request leaves signed.
TEST(S3ClientTest, BodiesAreHashedAndSignedOnTheSigningWorker) {
    FakeHttpServer server;
    server.respondWith(FakeResponse::text(200, {}, {}));
    // A single worker means the blocking job below occupies the whole pool.
    WorkerPool signing(u"test-signing"_s, 1);
    QSemaphore held;
    QSemaphore started;
    auto blocking = signing.run([&held, &started] {
        started.release();
        held.acquire();
    });
    // Waiting for started ensures the worker is really busy before the upload is begun.
    started.acquire();
    S3ClientConfig config = configFor(server.baseUrl());
    config.signingWorkers = &signing;
    S3Client client(config);
    const QByteArray body(1 << 20, 'p');
    Task<void> putting = client.putObject(u"temp/prod/held.jpg"_s, body);

    QElapsedTimer waited;
    waited.start();
    // Pumping the caller's event loop for 200 ms runs anything that could proceed on this thread.
    // The request still must not leave, because hashing waits for the held worker.
    while (waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(putting.isReady());
    EXPECT_TRUE(server.requests().isEmpty());

    held.release();
    // The blocking job is awaited first so the worker is free before the upload is awaited.
    syncWait(std::move(blocking), 20s);
    syncWait(std::move(putting), 20s);
    ASSERT_EQ(server.requests().size(), 1);
    // The hash of the 1,048,576-byte body (1 << 20) is checked, to show the worker hashed the
    // whole body.
    EXPECT_EQ(server.requests().front().header("x-amz-content-sha256"),
              Sigv4Signer::payloadHash(body));
}

} // namespace
} // namespace zorvek
