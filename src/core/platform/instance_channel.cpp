/*
 * Lets a later start of the program ask the running one to show its window, over a local socket
 * whose name comes from a hash of the data folder path. The instance that holds the lock calls
 * listen(); each connection it accepts must send exactly "activate\n" within two seconds, is
 * answered "ok\n" and closed, and then activationRequested() is emitted. A later start calls
 * requestActivation(), which keeps trying to connect until its deadline, because the holder may
 * not be listening yet. The only state shared between the two sides is the endpoint name, which
 * both must derive the same way.
 */
#include "core/platform/instance_channel.h"

#include "core/platform/platform_log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <utility>

namespace zorvek {

namespace {

constexpr QByteArrayView activateLine = "activate\n";
constexpr QByteArrayView acknowledgeLine = "ok\n";
// A request is one short line; a client that sends more or nothing is dropped after this.
constexpr int requestTimeoutMs = 2000;
constexpr qint64 maxRequestBytes = 64;

} // namespace

QString InstanceChannel::nameFor(const QString& dataFolder) {
    // Hashed: a folder path may be longer than a socket name allows and may hold any character.
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    // SHA-256 in hex is 64 characters; keeping the first 24 (96 bits) gives a 40-character name
    // with the prefix, the same for every spelling of one folder because the path is made absolute
    // and cleaned first.
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("zorvek-uploader-") + QString::fromLatin1(digest.left(24));
}

InstanceChannel::InstanceChannel(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen() {
    m_error.clear();
    // A second call on a listening channel keeps the existing server instead of opening another
    // one.
    if (m_server && m_server->isListening())
        return true;
    auto* server = new QLocalServer(this);
    // UserAccessOption limits the endpoint to the owning user, so another account cannot send the
    // request.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        // Only an address in use is cleared; for any other error the second listen below simply
        // fails again and its message is kept.
        if (server->serverError() == QAbstractSocket::AddressInUseError) {
            // We hold the instance lock, so whoever made this endpoint is gone.
            QLocalServer::removeServer(m_name);
        }
        if (!server->listen(m_name)) {
            m_error = server->errorString();
            // On failure m_server keeps whatever it held before, so isListening() on the old
            // server decides the next call.
            delete server;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
    m_server = server;
    return true;
}

void InstanceChannel::onNewConnection() {
    // One newConnection signal can stand for several clients, so every pending socket is taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Drop a client that never finishes its line.
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        // The socket is the timer's context, so the timer is cancelled if the socket is destroyed
        // first.
        QTimer::singleShot(requestTimeoutMs, socket, drop);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, drop] {
            // A partial line is left buffered until more data arrives; it is dropped only once it
            // grows past 64 bytes without a newline.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxRequestBytes)
                    drop();
                return;
            }
            const QByteArray line = socket->readLine(maxRequestBytes);
            // The comparison includes the newline, so "activate\r\n" or any extra text counts as
            // unknown.
            if (line != activateLine) {
                qCWarning(lcPlatform) << "A later start sent an unknown request; ignored";
                drop();
                return;
            }
            socket->write(acknowledgeLine.data(), acknowledgeLine.size());
            socket->flush();
            // disconnectFromServer waits for pending data to be written, so "ok\n" reaches the
            // client before the socket closes and before the window is raised.
            socket->disconnectFromServer();
            emit activationRequested();
        });
    }
}

bool InstanceChannel::requestActivation(const QString& name, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (true) {
        // A new socket on each try, so a failed connect leaves no state behind.
        QLocalSocket socket;
        socket.connectToServer(name);
        const int left = static_cast<int>(deadline.remainingTime());
        if (socket.waitForConnected(left)) {
            socket.write(activateLine.data(), activateLine.size());
            if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
                return false;
            QByteArray answer;
            // Reads until a newline arrives, the deadline passes or the server closes; for example
            // a server that closes at once leaves the answer empty, and the result is false.
            while (!answer.contains('\n') && !deadline.hasExpired() &&
                   socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                answer += socket.readAll();
            answer += socket.readAll();
            return answer.startsWith(acknowledgeLine);
        }
        // Nobody listens yet (or the endpoint is stale): the holder of the lock may be starting.
        if (deadline.hasExpired())
            return false;
        // With a 1000 ms timeout and connections refused at once, this makes roughly twenty
        // attempts.
        QThread::msleep(50);
    }
}

} // namespace zorvek
