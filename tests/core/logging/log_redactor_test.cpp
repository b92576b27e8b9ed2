/*
 * Tests LogRedactor from the outside, using a table of lines that carry credentials with their
 * expected redacted forms and a table of near-miss lines that must pass through unchanged.
 * Withholding by shape and by member name needs no setup, so the first two tests use a const
 * redactor. registerSecret changes the redactor's state, so the later tests use a mutable one.
 * They check that a registered value is found raw, percent-encoded in either hex case,
 * JSON-escaped and inside longer text. The last test registers values while three threads redact,
 * checking that an earlier registration stays in effect the whole time.
 */
#include "core/logging/log_redactor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zorvek {
namespace {

// One table row: what labels the failure through SCOPED_TRACE, line is the input and expected is
// the exact output. Both are UTF-16 literals converted with QString::fromUtf16.
struct Case {
    const char* what;
    const char16_t* line;
    const char16_t* expected;
};

// Every kind of credential the program handles, in the shapes it is logged in.
const Case withheldCases[] = {
    {"header line", u"Authorization: Bearer ya29.a0AfH6SMB", u"Authorization: [withheld]"},
    {"bearer in prose", u"retrying with Bearer ya29.a0Af-H6/SM+B== now",
     u"retrying with Bearer [withheld] now"},
    {"headers as JSON", uR"({"Authorization":"Bearer tok","Accept":"*/*"})",
     uR"({"Authorization":"[withheld]","Accept":"*/*"})"},
    {"sign-in answer",
     uR"({"localId":"u1","idToken":"tokA","refreshToken":"AMf-vB","expiresIn":"3600"})",
     uR"({"localId":"u1","idToken":"[withheld]","refreshToken":"[withheld]","expiresIn":"3600"})"},
    {"token endpoint answer",
     uR"({"access_token":"a","id_token":"b","refresh_token":"c","token_type":"Bearer"})",
     uR"({"access_token":"[withheld]","id_token":"[withheld]","refresh_token":"[withheld]","token_type":"Bearer"})"},
    {"IdP answer and bare token", uR"({"oauthIdToken":"x","oauthAccessToken":"y","token":"z"})",
     uR"({"oauthIdToken":"[withheld]","oauthAccessToken":"[withheld]","token":"[withheld]"})"},
    {"password at any depth",
     uR"({"user":{"portfolio":{"password":"hunter2","title":"t"}},"list":[{"newPassword":"n"}]})",
     uR"({"user":{"portfolio":{"password":"[withheld]","title":"t"}},"list":[{"newPassword":"[withheld]"}]})"},
    {"password of other types", uR"({"password": 123456, "oldPassword": {"a": ["b"]}, "n": 1})",
     uR"({"password": "[withheld]", "oldPassword": "[withheld]", "n": 1})"},
    {"post body in JSON",
     uR"({"postBody":"id_token=tok&providerId=google.com","requestUri":"http://127.0.0.1"})",
     uR"({"postBody":"id_token=[withheld]&providerId=google.com","requestUri":"http://127.0.0.1"})"},
    {"form body",
     u"access_token=a1&refresh_token=r1&code_verifier=v1&client_secret=s1&code=4/0A&grant_type=x",
     u"access_token=[withheld]&refresh_token=[withheld]&code_verifier=[withheld]&client_secret="
     u"[withheld]&code=[withheld]&grant_type=x"},
    {"encoded form in a form", u"postBody=id_token%3Dtok%26providerId%3Dapple.com",
     u"postBody=id_token%3D[withheld]%26providerId%3Dapple.com"},
    {"redirect fragment", u"http://127.0.0.1/cb#id_token=tok&state=s1",
     u"http://127.0.0.1/cb#id_token=[withheld]&state=s1"},
    {"JSON shown inside a JSON string", uR"(body: "{\"password\":\"p\\\"w\",\"email\":\"e\"}")",
     uR"(body: "{\"password\":\"[withheld]\",\"email\":\"e\"}")"},
    {"stored preference values", u"auth_token: t1 auth_refresh_token=t2",
     u"auth_token: [withheld] auth_refresh_token=[withheld]"},
    {"map notation", u"{email: e, password: p}", u"{email: e, password: [withheld]}"},
    {"JWT anywhere",
     u"got eyJhbGciOiJub25lIn0.eyJzdWIiOiIxIn0. and eyJhbGciOiJSUzI1NiJ9.eyJhIjoxfQ.c2ln.",
     u"got [withheld] and [withheld]."},
    {"presigned address", u"?X-Amz-Credential=AKID%2F1&X-Amz-Security-Token=FQ&X-Amz-Signature=ab",
     u"?X-Amz-Credential=AKID%2F1&X-Amz-Security-Token=[withheld]&X-Amz-Signature=[withheld]"},
    {"unterminated value withholds the rest", uR"({"idToken":"AMf-vB cut off here, and more)",
     uR"({"idToken":[withheld])"},
};

// Lines that look close to credentials but hold none: they must come through untouched.
const char16_t* const readableLines[] = {
    u"[AuthRepository.signIn] Signing in with email user@example.com",
    uR"({"error":{"code":400,"message":"WEAK_PASSWORD : Password should be at least 6 characters"}})",
    u"the token: expired; password: too short",
    uR"({"email":"e","password":null,"returnSecureToken":true})",
    u"POST http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/"
    u"accounts:signInWithPassword?key=local-stack-key",
    u"POST https://securetoken.googleapis.com/v1/token failed: errorcode=5",
    u"Uploaded /photos/token/IMG_0001.jpg (3 of 7) in 1200 ms",
};

// Comparing whole strings also pins down what stays visible. For example, the header-line row
// expects everything after the colon, including the word Bearer, to become [withheld]. The prose
// row keeps Bearer and replaces only the token after it.
TEST(LogRedactorTest, WithholdsCredentialsByShapeAndName) {
    const LogRedactor redactor;
    for (const Case& c : withheldCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(redactor.redact(QString::fromUtf16(c.line)), QString::fromUtf16(c.expected));
    }
}

// Each line holds a word such as token or password that is not a credential. For example, a
// password member set to null must keep null, and an error message that mentions Password must
// stay readable.
TEST(LogRedactorTest, LeavesOrdinaryLinesAlone) {
    const LogRedactor redactor;
    for (const char16_t* line : readableLines) {
        const QString text = QString::fromUtf16(line);
        EXPECT_EQ(redactor.redact(text), text);
    }
}

TEST(LogRedactorTest, WithholdsRegisteredValuesInEveryEncoding) {
    LogRedactor redactor;
    // The value holds a slash, a plus and a double quote, so each encoded form in the line
    // differs: %2F, %2B and %22 in upper and lower hex, and a backslash before the slash and the
    // quote for JSON.
    const QString secret = QStringLiteral("wJalr/XUtn+FEMI\"K7");
    // registerSecret returns true when it accepts a value. ASSERT stops the test otherwise,
    // because the expectations below would then test nothing.
    ASSERT_TRUE(redactor.registerSecret(secret));
    // A value that contains the first one is withheld whole, not around it.
    ASSERT_TRUE(redactor.registerSecret(QStringLiteral("prefix-wJalr/XUtn+FEMI\"K7-suffix")));

    const QString line =
        QStringLiteral("raw=%1 upper=wJalr%2FXUtn%2BFEMI%22K7 "
                       "lower=wJalr%2fXUtn%2bFEMI%22K7 json=wJalr\\/XUtn+FEMI\\\"K7 "
                       "long=prefix-wJalr/XUtn+FEMI\"K7-suffix tail")
            .arg(secret);
    // Each encoded form, and the longer registered value, collapses to a single [withheld],
    // leaving the label before it and the final word tail intact.
    EXPECT_EQ(redactor.redact(line),
              QStringLiteral("raw=[withheld] upper=[withheld] lower=[withheld] json=[withheld] "
                             "long=[withheld] tail"));
}

// Found by the sign-in answer fuzzer: a name that marks a token kept its whole text visible,
// and with it a registered value inside it.
TEST(LogRedactorTest, WithholdsARegisteredValueInsideAMembersName) {
    // The registered value sits inside a member name that also ends in _token.
    LogRedactor redactor;
    ASSERT_TRUE(redactor.registerSecret(QStringLiteral("rt-7f3a9c2e51d84b06")));
    // Both the registered text inside the name and the member's own value are withheld, while the
    // name's remaining parts, expires_ and _token, stay readable.
    EXPECT_EQ(redactor.redact(QStringLiteral(R"({"expires_rt-7f3a9c2e51d84b06_token":"v1234"})")),
              QStringLiteral(R"({"expires_[withheld]_token":"[withheld]"})"));
}

// A three-character value and an empty QString are both refused. The refusal leaves nothing to
// match, so abc still passes through redact unchanged.
TEST(LogRedactorTest, RefusesValuesTooShortToWithhold) {
    LogRedactor redactor;
    EXPECT_FALSE(redactor.registerSecret(QStringLiteral("abc")));
    EXPECT_FALSE(redactor.registerSecret(QString()));
    EXPECT_EQ(redactor.redact(QStringLiteral("abc def")), QStringLiteral("abc def"));
}

TEST(LogRedactorTest, WithholdsInLinesWithBrokenUtf16) {
    LogRedactor redactor;
    redactor.registerSecret(QStringLiteral("S3cretValue"));
    QString line = QStringLiteral("x S3cretValue idToken=abc ");
    line.append(QChar(0xD800)); // a lone surrogate
    // Only the prefix is checked below, so the test does not depend on what redact does with the
    // unpaired surrogate unit itself.
    const QString redacted = redactor.redact(line);
    EXPECT_FALSE(redacted.contains(u"S3cretValue"));
    EXPECT_TRUE(redacted.startsWith(u"x [withheld] idToken=[withheld] "));
}

// Three reader threads call redact in a loop while this thread registers 49 more values. leaked
// and stop are atomic because they are written on one thread and read on another.
TEST(LogRedactorTest, RegistersWhileOtherThreadsRedact) {
    LogRedactor redactor;
    std::atomic<bool> leaked{false};
    std::atomic<bool> stop{false};
    redactor.registerSecret(QStringLiteral("Always-Hidden-0"));
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            // Reads the atomic stop flag on each pass, so each reader leaves its loop once the
            // main thread sets it.
            while (!stop) {
                // Registered before the threads start; must never show, whatever else changes.
                if (redactor.redact(QStringLiteral("k=Always-Hidden-0")).contains(u"Hidden"))
                    leaked = true;
            }
        });
    }
    // Registers Always-Hidden-1 through Always-Hidden-49. Each call can change the redactor's
    // state while a redact is running in a reader thread.
    for (int i = 1; i < 50; ++i)
        redactor.registerSecret(QStringLiteral("Always-Hidden-%1").arg(i));
    // Set only after the last registration returns, so any redact that runs meanwhile overlaps the
    // registrations.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    // Read after join, so every reader's write to leaked is seen here.
    EXPECT_FALSE(leaked);
    // The last value registered is found once the threads have stopped, and the whole line is
    // replaced because it is exactly that value.
    EXPECT_EQ(redactor.redact(QStringLiteral("Always-Hidden-49")), QStringLiteral("[withheld]"));
}

} // namespace
} // namespace zorvek
