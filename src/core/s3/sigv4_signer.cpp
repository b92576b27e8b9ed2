/*
 * Computes an AWS Signature Version 4 for one request. sign() builds the canonical request from
 * the method, the encoded path, the sorted query and the merged headers, and hashes it into the
 * string to sign together with the date scope. It signs that string with a key made by chained
 * HMACs over the secret, the day, the region and the service. The result keeps the canonical
 * request and the string to sign alongside the signature and the Authorization value.
 */
#include "core/s3/sigv4_signer.h"

#include "core/s3/s3_uri.h"
#include "core/utils/sha256.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace zorvek {

namespace {

constexpr QByteArrayView algorithm = "AWS4-HMAC-SHA256";

QByteArray hmac(const QByteArray& key, const QByteArray& message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

QByteArray canonicalPath(const QString& path) {
    // An empty path is signed as the root "/".
    if (path.isEmpty())
        return "/";
    // Slashes stay, so each key segment is encoded but the separators are not; a space in a key
    // becomes %20.
    return s3::uriEncode(path, true);
}

QByteArray canonicalQuery(const QList<std::pair<QString, QString>>& query) {
    QList<std::pair<QByteArray, QByteArray>> encoded;
    encoded.reserve(query.size());
    for (const auto& [name, value] : query)
        encoded.append({s3::uriEncode(name), s3::uriEncode(value)});
    // Pairs sort by name and then by value, so repeated names come out in a fixed order.
    std::sort(encoded.begin(), encoded.end());
    QByteArray text;
    for (const auto& [name, value] : encoded) {
        if (!text.isEmpty())
            text.append('&');
        text.append(name).append('=').append(value);
    }
    return text;
}

// Trims a header value and folds each run of spaces or tabs inside it into one space.
QByteArray canonicalHeaderValue(const QByteArray& value) {
    QByteArray folded;
    folded.reserve(value.size());
    bool inSpace = false;
    for (const char c : value.trimmed()) {
        // Line breaks count as space too. Example: "  a \t\n b  " becomes "a b".
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            if (!inSpace)
                folded.append(' ');
        } else {
            folded.append(c);
        }
        inSpace = space;
    }
    return folded;
}

} // namespace

Sigv4Signer::Sigv4Signer(QString accessKeyId, QString secretAccessKey, QString region,
                         QString service)
    : m_accessKeyId(std::move(accessKeyId))
    , m_secretAccessKey(secretAccessKey.toUtf8())
    , m_region(region.toUtf8())
    , m_service(service.toUtf8()) {}

QByteArray Sigv4Signer::amzDate(const QDateTime& at) {
    // Converting to UTC first keeps the stamp and the day right when the clock gives local time.
    return at.toTimeZone(QTimeZone::utc())
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"))
        .toLatin1();
}

QByteArray Sigv4Signer::payloadHash(QByteArrayView body) {
    return sha256(body).toHex();
}

QByteArray Sigv4Signer::signingKey(const QByteArray& day) const {
    // Each step's output is the key of the next: the secret signs the day, then the region, the
    // service and the fixed "aws4_request" follow in that order.
    QByteArray key = hmac("AWS4" + m_secretAccessKey, day);
    key = hmac(key, m_region);
    key = hmac(key, m_service);
    return hmac(key, "aws4_request");
}

Sigv4Signature Sigv4Signer::sign(const Sigv4Request& request, const QDateTime& at) const {
    // Same-named headers are joined with commas in the order given; names sort as bytes.
    std::map<QByteArray, QByteArray> headers;
    for (const auto& [name, value] : request.headers) {
        // Names are lower-cased before merging, so "Host" and "host" join into one entry.
        QByteArray& joined = headers[name.toLower()];
        if (!joined.isEmpty())
            joined.append(',');
        // Values of a repeated name join in the given order: "x-a: 1" and "x-a:  2" give
        // "x-a:1,2".
        joined.append(canonicalHeaderValue(value));
    }
    QByteArray canonicalHeaders;
    QByteArray signedHeaders;
    // std::map walks the lower-cased names in byte order, so the canonical and the signed lists
    // share one sorted order.
    for (const auto& [name, value] : headers) {
        canonicalHeaders.append(name).append(':').append(value).append('\n');
        if (!signedHeaders.isEmpty())
            signedHeaders.append(';');
        signedHeaders.append(name);
    }

    Sigv4Signature result;
    // The request's payloadHash goes in as given; sign never sees the body.
    result.canonicalRequest = request.method + '\n' + canonicalPath(request.path) + '\n' +
                              canonicalQuery(request.query) + '\n' + canonicalHeaders + '\n' +
                              signedHeaders + '\n' + request.payloadHash;

    const QByteArray timestamp = amzDate(at);
    // The first eight characters of yyyyMMddTHHmmssZ are the day that both the scope and the
    // signing key use.
    const QByteArray day = timestamp.left(8);
    const QByteArray scope = day + '/' + m_region + '/' + m_service + "/aws4_request";
    result.stringToSign = algorithm.toByteArray() + '\n' + timestamp + '\n' + scope + '\n' +
                          payloadHash(result.canonicalRequest);
    // The signature is the lowercase hex of the final HMAC, and the header below repeats the same
    // scope and signed-header list.
    result.signature = hmac(signingKey(day), result.stringToSign).toHex();
    result.authorization = algorithm.toByteArray() + " Credential=" + m_accessKeyId.toUtf8() + '/' +
                           scope + ", SignedHeaders=" + signedHeaders +
                           ", Signature=" + result.signature;
    return result;
}

} // namespace zorvek
