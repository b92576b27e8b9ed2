#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QLocalServer;

namespace zorvek {

// How a second start of the program hands over to the running one: the instance that holds the
// InstanceLock listens on a local endpoint (a Unix socket, a named pipe on Windows) named after
// the user's data folder, so each user, and each test with its own home, has its own. A later
// start asks it to show its window and exits.
//
// The exchange is one line each way: "activate\n", answered "ok\n" once the request is taken.
class InstanceChannel final : public QObject {
    Q_OBJECT

public:
    // The endpoint name for the instance that uses `dataFolder`.
    static QString nameFor(const QString& dataFolder);

    explicit InstanceChannel(QString name, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening. Call only while holding the InstanceLock: an endpoint left behind by a
    // holder that was killed is then known to be stale and is replaced. Owner-only access.
    bool listen();
    const QString& errorString() const noexcept { return m_error; }

    // Asks the instance listening on `name` to bring its window to the front; true once it has
    // acknowledged. Blocks up to `timeout`, retrying the connection meanwhile, because the holder
    // of the lock may not be listening yet when both start at once. For main(), before the
    // event loop runs.
    static bool requestActivation(const QString& name, std::chrono::milliseconds timeout);

signals:
    // A later start wants the window in front.
    void activationRequested();

private:
    void onNewConnection();

    QString m_name;
    QString m_error;
    QPointer<QLocalServer> m_server;
};

} // namespace zorvek
