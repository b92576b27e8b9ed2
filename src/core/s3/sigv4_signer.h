#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <utility>

namespace zorvek {

// What a request signature covers. The path and the query are given decoded; the signer encodes
// them (see s3::uriEncode), so the address sent must be encoded the same way. Every header listed
// is signed; it must hold "host" and "x-amz-date" exactly as they go out.
struct Sigv4Request {
    QByteArray method;
    QString path; // "/bucket/temp/prod/a b.jpg"; "" is "/"
    QList<std::pair<QString, QString>> query;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray payloadHash; // lower-case hex SHA-256 of the whole body
};

// The steps of one signature, kept for tests and for reading a refusal against.
struct Sigv4Signature {
    QByteArray canonicalRequest;
    QByteArray stringToSign;
    QByteArray signature; // lower-case hex
    QByteArray authorization;
};

// AWS Signature Version 4 with the signature in the Authorization header (no presigned
// addresses, no chunked payloads). Holds the secret key; nothing it returns contains it.
class Sigv4Signer {
public:
    Sigv4Signer(QString accessKeyId, QString secretAccessKey, QString region, QString service);

    Sigv4Signature sign(const Sigv4Request& request, const QDateTime& at) const;

    // "20150830T123600Z" for a moment (taken in UTC).
    static QByteArray amzDate(const QDateTime& at);
    static QByteArray payloadHash(QByteArrayView body);

private:
    QByteArray signingKey(const QByteArray& day) const;

    QString m_accessKeyId;
    QByteArray m_secretAccessKey;
    QByteArray m_region;
    QByteArray m_service;
};

} // namespace zorvek
