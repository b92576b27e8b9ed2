#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace zorvek::test {

// A few lines of S3 for the object-exists check: answers HEAD /{bucket}/{key} with 200 and the
// object's length when the test put it, 404 otherwise, and remembers every request. Runs on the
// test's event loop, which turns while a test waits for the stand-in's answer.
class FakeBucket : public QObject {
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray path; // as sent, percent-encoded
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(QByteArrayView name) const;
    };

    FakeBucket();

    QString url() const;
    // `path` as S3 receives it: "/zorvek-upload-temp/temp/prod/IMG%200001.JPG".
    void putObject(const QByteArray& path, qint64 size) { m_objects.insert(path, size); }
    // Every answer gets this status instead (0: answer normally).
    void failWith(int status) { m_failWith = status; }
    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, qint64> m_objects;
    QList<Request> m_requests;
    int m_failWith = 0;
};

} // namespace zorvek::test
