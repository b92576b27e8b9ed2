/*
 * Parses one HTTP request from the start of a connection's bytes. It finds the blank line that
 * ends the head, checks the request line and headers, waits until the whole Content-Length body is
 * there, then builds a LoopbackRequest with the decoded path and the parameters of the query and
 * any form body. Input that is still incomplete gives nothing, so the caller reads more and calls
 * again with all the bytes. Input that can never become a request throws LoopbackRequestError.
 */
#include "core/network/loopback_request.h"

#include <QUrl>

namespace zorvek {

namespace {

// The blank line that ends a head; its index is the head's size, and the body starts four bytes
// later.
constexpr QByteArrayView headEnd = "\r\n\r\n";

bool isTokenChar(char c) {
    // RFC 9110 tchar.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // Space, ':' and other separators fall through to here and are refused, so no method or header
    // name can contain them.
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    // An empty method or header name is refused, as is "GE T".
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

// A request target in origin form: "/" followed by visible ASCII, no spaces or controls.
bool isOriginForm(QByteArrayView target) {
    if (target.isEmpty() || target.front() != '/')
        return false;
    for (const char c : target) {
        const auto u = static_cast<unsigned char>(c);
        // This range covers space, controls, DEL and every non-ASCII byte. A fragment never
        // belongs in a target. "GET /a b HTTP/1.1" yields the target "/a b", which fails here.
        if (u <= 0x20 || u >= 0x7f || c == '#')
            return false;
    }
    return true;
}

// Views into the caller's bytes. parseLoopbackRequest copies them out before they can outlive
// those bytes.
struct RequestLine {
    QByteArrayView method;
    QByteArrayView target;
};

RequestLine parseRequestLine(QByteArrayView line) {
    const qsizetype firstSpace = line.indexOf(' ');
    const qsizetype lastSpace = line.lastIndexOf(' ');
    // Splitting at the first and last space turns "GET /cb HTTP/1.1" into "GET", "/cb" and
    // "HTTP/1.1". With only one space, lastSpace equals firstSpace; a leading space gives
    // firstSpace 0; both are refused.
    if (firstSpace <= 0 || lastSpace <= firstSpace)
        throw LoopbackRequestError("the request line is not \"METHOD /target HTTP/1.x\"");
    const QByteArrayView method = line.first(firstSpace);
    const QByteArrayView target = line.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = line.sliced(lastSpace + 1);
    if (!isToken(method))
        throw LoopbackRequestError("the request method is not a token");
    if (!isOriginForm(target))
        throw LoopbackRequestError("the request target is not a path");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        throw LoopbackRequestError("the request is not HTTP/1.0 or HTTP/1.1");
    return {method, target};
}

struct Headers {
    // Stays empty when the header is absent, and the body length is then taken as 0.
    std::optional<qsizetype> contentLength;
    QByteArray contentType;
};

std::optional<qsizetype> parseContentLength(QByteArrayView value) {
    // Nine digits at most keeps the value below 10^9, so the loop cannot overflow. A sign, a space
    // or an empty value is refused. For "42": 0*10+4 = 4, then 4*10+2 = 42.
    if (value.isEmpty() || value.size() > 9)
        return std::nullopt;
    qsizetype length = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        length = length * 10 + (c - '0');
    }
    return length;
}

Headers parseHeaders(QByteArrayView block) {
    Headers headers;
    while (!block.isEmpty()) {
        qsizetype end = block.indexOf("\r\n");
        // The head passed in stops before its closing CRLF CRLF, so the last header line has no
        // CRLF and runs to the end; the min below keeps that slice in bounds.
        if (end < 0)
            end = block.size();
        const QByteArrayView line = block.first(end);
        block = block.sliced(std::min(end + 2, block.size()));
        const qsizetype colon = line.indexOf(':');
        // A space before the colon fails the token check, so "Host : x" is refused.
        if (colon <= 0 || !isToken(line.first(colon)))
            throw LoopbackRequestError("a header line has no name");
        const QByteArray name = line.first(colon).toByteArray().toLower();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name == "content-length") {
            const std::optional<qsizetype> length = parseContentLength(value);
            if (!length)
                throw LoopbackRequestError("Content-Length is not a number");
            // A repeated Content-Length with the same value is accepted; two values would disagree
            // on where the body ends.
            if (headers.contentLength && *headers.contentLength != *length)
                throw LoopbackRequestError("Content-Length is given twice with two values");
            headers.contentLength = length;
        } else if (name == "transfer-encoding") {
            // Any transfer encoding is refused, so the body length comes from Content-Length
            // alone.
            throw LoopbackRequestError("a body with a transfer encoding is not accepted");
        } else if (name == "content-type") {
            // When Content-Type repeats, the last one wins.
            headers.contentType = value.toByteArray();
        }
    }
    return headers;
}

// "application/x-www-form-urlencoded; charset=UTF-8" -> "application/x-www-form-urlencoded".
bool isFormBody(const QByteArray& contentType) {
    const qsizetype semicolon = contentType.indexOf(';');
    // Parameters after ';' are dropped and case is folded, so "Application/X-WWW-Form-Urlencoded"
    // also counts.
    const QByteArray type =
        (semicolon < 0 ? contentType : contentType.first(semicolon)).trimmed().toLower();
    return type == "application/x-www-form-urlencoded";
}

QString decodePath(QByteArrayView path) {
    // Percent escapes are decoded, but '+' stays '+', unlike in query values.
    return QUrl::fromPercentEncoding(path.toByteArray());
}

} // namespace

std::optional<QString> LoopbackRequest::value(QStringView name) const {
    // Scans in order, so "a=1&a=2" gives "1", and a query value wins over a form-body value of the
    // same name.
    for (const auto& [key, text] : parameters) {
        if (key == name)
            return text;
    }
    return std::nullopt;
}

std::optional<LoopbackRequest> parseLoopbackRequest(QByteArrayView bytes) {
    const qsizetype headSize = bytes.indexOf(headEnd);
    if (headSize < 0) {
        if (bytes.size() > maxLoopbackHeadBytes)
            throw LoopbackRequestError("the request head is too long");
        // A request line that already shows it cannot be one needs no more bytes to be refused.
        const qsizetype lineEnd = bytes.indexOf("\r\n");
        // The result is discarded; only the throw matters, so a bad first line is refused before
        // its head is complete.
        if (lineEnd >= 0)
            parseRequestLine(bytes.first(lineEnd));
        return std::nullopt;
    }
    if (headSize > maxLoopbackHeadBytes)
        throw LoopbackRequestError("the request head is too long");

    const QByteArrayView head = bytes.first(headSize);
    const qsizetype lineEnd = head.indexOf("\r\n");
    // A head without CRLF is a bare request line with no headers.
    const RequestLine line = parseRequestLine(lineEnd < 0 ? head : head.first(lineEnd));
    const Headers headers = lineEnd < 0 ? Headers{} : parseHeaders(head.sliced(lineEnd + 2));

    const qsizetype bodyLength = headers.contentLength.value_or(0);
    // Checked before waiting, so a huge Content-Length is refused at once instead of awaited.
    if (bodyLength > maxLoopbackBodyBytes)
        throw LoopbackRequestError("the request body is too long");
    const qsizetype bodyStart = headSize + headEnd.size();
    // A 100-byte head and Content-Length 10 need 100+4+10 = 114 bytes; with 113 the result is
    // nothing.
    if (bytes.size() - bodyStart < bodyLength)
        return std::nullopt;

    LoopbackRequest request;
    request.method = line.method.toByteArray();
    // Any bytes past this, such as a further request, are left for the caller.
    request.size = bodyStart + bodyLength;
    const qsizetype question = line.target.indexOf('?');
    request.path = decodePath(question < 0 ? line.target : line.target.first(question));
    if (question >= 0)
        request.parameters = parseQuery(QString::fromLatin1(line.target.sliced(question + 1)));
    // Only form bodies add parameters; any other body is ignored.
    if (bodyLength > 0 && isFormBody(headers.contentType))
        request.parameters.append(
            parseQuery(QString::fromUtf8(bytes.sliced(bodyStart, bodyLength))));
    return request;
}

} // namespace zorvek
