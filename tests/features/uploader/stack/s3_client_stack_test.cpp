// The S3 client against the local stack's S3 front, which checks every signature with AWS's own
// signer before s3rver stores anything.
#include "core/async/sync_wait.h"
#include "core/s3/s3_client.h"
#include "core/s3/s3_error.h"
#include "stack_s3_settings.h"
#include "support/qt_printers.h"
#include "support/s3_front_admin.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Each test points a client config at the local stack and works under a prefix holding a new UUID,
// so its keys and faults stay apart from other tests and earlier runs on the same stack.
class S3ClientStackTest : public ::testing::Test {
protected:
    // When no stack is found, the ASSERT ends SetUp with findLocalStack's error text, and gtest
    // then skips the test body.
    void SetUp() override {
        QString error;
        stack = test::findLocalStack(&error);
        ASSERT_TRUE(stack) << error.toStdString();
        config = test::stackClientConfig(*stack);
        admin = std::make_unique<test::S3FrontAdmin>(*stack);
        prefix =
            u"stack-tests/s3-client/%1/"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    void TearDown() override {
        // Faults are cleared only under this test's prefix; admin is null when SetUp stopped
        // before creating it.
        if (admin)
            admin->clearFaults(prefix);
    }

    template <typename T>
    std::optional<S3Error> failureOf(Task<T> task) {
        try {
            syncWait(std::move(task), 30s);
        } catch (const S3Error& error) {
            return error;
        }
        return std::nullopt;
    }

    std::optional<test::LocalStack> stack;
    S3ClientConfig config;
    std::unique_ptr<test::S3FrontAdmin> admin;
    QString prefix;
};

TEST_F(S3ClientStackTest, KeysWithEveryAwkwardCharacterAreSignedStoredAndReadBack) {
    S3Client client(config);
    // Each name mixes characters that need escaping in a URL path or in the signed canonical
    // request: spaces, plus, hash, query marks, percent signs, already-encoded text and non-ASCII
    // text.
    const QStringList names = {
        u"a b.jpg"_s,
        u"a+b.jpg"_s,
        u"a#b.jpg"_s,
        u"a?b.jpg"_s,
        u"100%.jpg"_s,
        u"a%20b.jpg"_s,
        u"a&b=c.jpg"_s,
        u"café 写真 😀.png"_s,
        u"(1) [2] {3} !'*,;:@$~.jpg"_s,
        u"all + # ? % & = é.JPG"_s,
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString key = prefix + name;
        const QByteArray bytes = ("bytes of " + name).toUtf8();
        // A failure is recorded per name instead of ending the loop, so one bad key does not hide
        // the others; SCOPED_TRACE tags it with the name.
        try {
            syncWait(client.putObject(key, bytes), 30s);
            EXPECT_EQ(syncWait(client.getObject(key), 30s), bytes);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    // One put and one get per name: 10 names give 20 requests under the prefix, so any retry or
    // extra request changes the count.
    EXPECT_EQ(admin->requests(prefix).size(), static_cast<std::size_t>(2 * names.size()));
}

TEST_F(S3ClientStackTest, AWrongSecretIsRefusedAsSignatureDoesNotMatch) {
    S3ClientConfig wrong = config;
    wrong.secretAccessKey = u"not-the-secret-key-of-this-stack-0000000"_s;
    S3Client client(wrong);
    const std::optional<S3Error> error = failureOf(client.putObject(prefix + u"a.jpg"_s, "x"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), S3Error::Kind::service);
    EXPECT_EQ(error->code(), u"SignatureDoesNotMatch"_s);
    EXPECT_EQ(error->httpStatus(), 403);
    // The message must name the operation, S3's code and the HTTP status, in that order.
    EXPECT_TRUE(std::string(error->what())
                    .starts_with("Exception: S3 PutObject failed: SignatureDoesNotMatch (403): "))
        << error->what();
    // The wrong secret's own text must not appear anywhere in the error message.
    EXPECT_EQ(std::string(error->what()).find("not-the-secret"), std::string::npos);
}

TEST_F(S3ClientStackTest, ADroppedConnectionIsAClearError) {
    admin->addFault(
        {{"kind", "drop"}, {"operation", "PutObject"}, {"keyPrefix", prefix.toStdString()}});
    // With this policy the dropped connection must come back as the call's failure, of the
    // transport kind, with no answer from the service.
    config.retry = S3RetryPolicy(1);
    S3Client client(config);
    const std::optional<S3Error> error = failureOf(client.putObject(prefix + u"a.jpg"_s, "x"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), S3Error::Kind::transport);
    EXPECT_STREQ(error->what(), "Exception: S3 PutObject failed: no answer from the storage "
                                "service (Connection closed)");
}

TEST_F(S3ClientStackTest, AMissingObjectOrUploadIsNamedByS3sCode) {
    S3Client client(config);
    const std::optional<S3Error> missing = failureOf(client.getObject(prefix + u"none.jpg"_s));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->code(), u"NoSuchKey"_s);
    EXPECT_EQ(missing->httpStatus(), 404);

    const std::optional<S3Error> noUpload = failureOf(
        client.abortMultipartUpload(prefix + u"none.jpg"_s, u"0123456789abcdef0123456789abcdef"_s));
    ASSERT_TRUE(noUpload.has_value());
    EXPECT_EQ(noUpload->code(), u"NoSuchUpload"_s);
    EXPECT_EQ(noUpload->operation(), u"AbortMultipartUpload"_s);
}

} // namespace
} // namespace zorvek
