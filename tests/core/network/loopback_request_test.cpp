/*
 * Checks parseLoopbackRequest on raw bytes as they arrive from a socket. While the request is
 * still incomplete it returns an empty optional. Once the bytes cannot become a valid request it
 * throws LoopbackRequestError. Otherwise it returns the method, the decoded path, the parameters
 * (query ones first, then those of a urlencoded form body) and the number of bytes it consumed.
 */
#include "core/network/loopback_request.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

TEST(LoopbackRequestTest, ReadsTheAnswerFromTheQueryAndAFormBody) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray method;
        QString path;
        QueryParameters parameters;
    };
    // The body mixes %XX escapes, '+' for a space and an encoded é. Its size feeds the
    // Content-Length header of the form post case, so the body ends exactly where the buffer does.
    const QByteArray post = "state=1%3Aa&user=%7B%22name%22%3A1%7D&text=two+words%20%C3%A9";
    const Case cases[] = {
        {"relay redirect",
         "GET /?state=50123%3Aab%2B%2F%3D%3D&code=4%2F0A+b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         "GET",
         u"/"_s,
         {{u"state"_s, u"50123:ab+/=="_s}, {u"code"_s, u"4/0A b"_s}}},
        {"no query", "GET /favicon.ico HTTP/1.0\r\n\r\n", "GET", u"/favicon.ico"_s, {}},
        {"encoded path", "GET /a%20b?x HTTP/1.1\r\n\r\n", "GET", u"/a b"_s, {{u"x"_s, QString()}}},
        {"form post",
         "POST /cb?via=relay HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded; "
         "charset=UTF-8\r\nContent-Length: " +
             QByteArray::number(post.size()) + "\r\n\r\n" + post,
         "POST",
         u"/cb"_s,
         {{u"via"_s, u"relay"_s},
          {u"state"_s, u"1:a"_s},
          {u"user"_s, uR"({"name":1})"_s},
          {u"text"_s, u"two words \u00e9"_s}}},
        {"other body types are not read",
         "POST / HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\na=b",
         "POST",
         u"/"_s,
         {}},
    };
    // Each case runs under its own trace name, so a failure shows which input broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<LoopbackRequest> request = parseLoopbackRequest(c.bytes);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, c.method);
        EXPECT_EQ(request->path, c.path);
        EXPECT_EQ(request->parameters, c.parameters);
        // size counts every byte of each case, body included, because every buffer here holds
        // exactly one complete request.
        EXPECT_EQ(request->size, c.bytes.size());
    }
}

// Each input is a prefix of something valid: nothing, part of a method, a head with no blank line,
// and a 3-byte body against a Content-Length of 10. All must give an empty optional rather than an
// error.
TEST(LoopbackRequestTest, WaitsForTheRestOfAnUnfinishedRequest) {
    for (const QByteArray& partial :
         {QByteArray(), QByteArray("GE"), QByteArray("GET /?state=1 HTTP/1.1\r\nHost: x"),
          QByteArray("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc")}) {
        SCOPED_TRACE(partial.toStdString());
        EXPECT_FALSE(parseLoopbackRequest(partial).has_value());
    }
}

TEST(LoopbackRequestTest, RefusesWhatCannotBeARequest) {
    // The head exceeds maxLoopbackHeadBytes by the six bytes of "GET /?". It must throw whether or
    // not the terminating blank line follows, instead of waiting for more.
    const QByteArray longHead = "GET /?" + QByteArray(maxLoopbackHeadBytes, 'a');
    const QByteArray cases[] = {
        "NOT A REQUEST\r\n\r\n",
        "NOT A REQUEST\r\n", // its request line alone tells
        "GET http://elsewhere/ HTTP/1.1\r\n\r\n",
        "GET * HTTP/1.1\r\n\r\n",
        "GET / HTTP/2\r\n\r\n",
        "GET /a b HTTP/1.1\r\n\r\n",
        "G(T / HTTP/1.1\r\n\r\n",
        "GET /\x01 HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nno colon\r\n\r\n",
        "GET / HTTP/1.1\r\n: empty name\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
        "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: 999999999\r\n\r\n",
        longHead,
        longHead + "\r\n\r\n",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        // Every case throws. The others cover absolute and asterisk targets, HTTP/2, a space or
        // control byte in the target, a bad method character, malformed header lines, and
        // Content-Length that is negative, non-numeric, repeated or huge. A chunked body is
        // refused too.
        EXPECT_THROW(parseLoopbackRequest(bytes), LoopbackRequestError);
    }
}

} // namespace
} // namespace zorvek
