/*
 * Keeps protected values in the Secret Service through QtKeychain while the caller waits no longer
 * than a deadline. KeychainThread::run() builds each job on one long-lived thread, and the caller
 * blocks on a PendingJob until the job's finished handler fills it in or the deadline passes. A
 * job that missed its deadline is remembered, and every later run() fails at once until that job
 * has answered. protect() writes the value under a fresh random entry name and returns a reference
 * to it; unprotect() and discard() hand values that are not keyring references to the previous
 * scheme. isServiceAvailable() asks the session bus itself, without QtKeychain.
 */
#include "core/platform/data_protection_error.h"
#include "core/platform/keyring_data_protection.h"
#include "core/platform/platform_log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QThread>
#include <QUuid>
#include <qt6keychain/keychain.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

namespace zorvek {

namespace {

// The bus name under which a Secret Service implementation registers.
constexpr auto secretServiceName = "org.freedesktop.secrets";

struct JobOutcome {
    // OtherError as the default means an outcome nobody filled in counts as a failure.
    QKeychain::Error error = QKeychain::OtherError;
    QString message;
    // Filled only for read jobs; writes and deletes leave it empty.
    QByteArray data;
};

// One keychain call, answered on the keychain thread and awaited by the caller.
class PendingJob {
public:
    // The flag and outcome are set under the mutex before notifying, so a waiter checking m_done
    // cannot miss the answer.
    void finish(JobOutcome outcome) {
        {
            const std::lock_guard lock(m_mutex);
            m_outcome = std::move(outcome);
            m_done = true;
        }
        m_answered.notify_all();
    }

    std::optional<JobOutcome> waitFor(std::chrono::milliseconds deadline) {
        std::unique_lock lock(m_mutex);
        // The predicate makes the wait return false only when the deadline passes with no answer,
        // whatever spurious wakeups occur.
        if (!m_answered.wait_for(lock, deadline, [this] { return m_done; }))
            return std::nullopt;
        return std::move(m_outcome);
    }

    // Lets stillStalled() see whether a job that missed its deadline has answered since.
    bool isDone() {
        const std::lock_guard lock(m_mutex);
        return m_done;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    bool m_done = false;
    JobOutcome m_outcome;
};

// QtKeychain runs every job of the process through one executor that lives on the thread of the
// first job, one job at a time. So all jobs go to one thread that lives as long as the process
// (it is never stopped: a job stuck in the keyring must not hold up the program's exit), and a
// job that outlived its caller's deadline is remembered: the jobs behind it could not start.
class KeychainThread {
public:
    static KeychainThread& instance() {
        // Deliberately never destroyed, see above.
        static auto* const shared = new KeychainThread;
        return *shared;
    }

    using MakeJob = std::function<QKeychain::Job*()>;
    using ReadJob = std::function<QByteArray(QKeychain::Job*)>;

    // The job's outcome, or nothing when it did not finish within `deadline` (logged).
    std::optional<JobOutcome> run(MakeJob make, ReadJob read, std::chrono::milliseconds deadline) {
        // While an earlier job is unanswered, QtKeychain would queue this one behind it, so the
        // call fails now instead.
        if (stillStalled()) {
            qCWarning(lcPlatform) << "Keyring call skipped: an earlier one is still unanswered";
            return std::nullopt;
        }
        // Shared between the caller and the keychain thread, so a handler that fires after the
        // caller gave up still writes into a live object.
        auto pending = std::make_shared<PendingJob>();
        // Queued to m_context, which lives on the keychain thread, so make() and the job run
        // there.
        QMetaObject::invokeMethod(
            m_context,
            [pending, make = std::move(make), read = std::move(read)] {
                QKeychain::Job* job = make();
                // Auto-delete frees the job after it finishes, so this code never deletes it.
                job->setAutoDelete(true);
                QObject::connect(job, &QKeychain::Job::finished, job,
                                 [pending, read](QKeychain::Job* done) {
                                     // read() runs on the keychain thread while the job is still
                                     // alive; with no read function the data stays empty.
                                     pending->finish({.error = done->error(),
                                                      .message = done->errorString(),
                                                      .data = read ? read(done) : QByteArray()});
                                 });
                job->start();
            },
            Qt::QueuedConnection);
        std::optional<JobOutcome> outcome = pending->waitFor(deadline);
        if (!outcome) {
            qCWarning(lcPlatform) << "The keyring did not answer within" << deadline.count()
                                  << "ms; it may be locked behind a prompt";
            const std::lock_guard lock(m_mutex);
            // Later run() calls check this record through stillStalled().
            m_stalled = std::move(pending);
        }
        return outcome;
    }

private:
    KeychainThread()
        : m_thread(new QThread)
        , m_context(new QObject) {
        m_thread->setObjectName(QStringLiteral("keyring"));
        // The context object is moved before the thread starts, so queued calls land on the
        // keychain thread.
        m_context->moveToThread(m_thread);
        m_thread->start();
    }

    bool stillStalled() {
        const std::lock_guard lock(m_mutex);
        // Once the remembered job has finished, the record is cleared and calls go through again.
        if (m_stalled && m_stalled->isDone())
            m_stalled.reset();
        return m_stalled != nullptr;
    }

    QThread* m_thread;
    QObject* m_context;
    std::mutex m_mutex;
    std::shared_ptr<PendingJob> m_stalled;
};

// Falls back to the numeric error code when QtKeychain gives no message.
QString describe(const JobOutcome& outcome) {
    return outcome.message.isEmpty() ? QStringLiteral("error %1").arg(outcome.error)
                                     : outcome.message;
}

} // namespace

KeyringDataProtection::KeyringDataProtection(QString service,
                                             std::unique_ptr<DataProtection> previous,
                                             std::chrono::milliseconds deadline)
    : m_service(std::move(service))
    , m_previous(std::move(previous))
    , m_deadline(deadline) {}

KeyringDataProtection::~KeyringDataProtection() = default;

QString KeyringDataProtection::defaultService() {
    return QStringLiteral("Zorvek Uploader");
}

QByteArray KeyringDataProtection::protect(const QByteArray& plain) {
    // A new name on every call, so protecting the same value twice makes two entries.
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::optional<JobOutcome> outcome = KeychainThread::instance().run(
        [service = m_service, name, plain] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(name);
            job->setBinaryData(plain);
            return job;
        },
        {}, m_deadline);
    if (!outcome)
        throw DataProtectionError("The keyring did not answer in time");
    if (outcome->error != QKeychain::NoError) {
        throw DataProtectionError("The keyring did not keep the value: " +
                                  describe(*outcome).toStdString());
    }
    // The caller keeps a reference built from the entry name, never the value itself.
    return wrap(keyringPrefix, name.toUtf8());
}

std::optional<QByteArray> KeyringDataProtection::unprotect(const QByteArray& stored) {
    // Values of another scheme go to `previous`; with none, they are refused with that reason.
    if (!isKeyringReference(stored))
        return m_previous ? m_previous->unprotect(stored)
                          : refuse("it was written by another protection scheme");
    // A malformed reference is rejected without asking the keyring.
    const std::optional<QByteArray> name = unwrap(keyringPrefix, stored);
    if (!name)
        return std::nullopt;
    const std::optional<JobOutcome> outcome = KeychainThread::instance().run(
        [service = m_service, key = QString::fromUtf8(*name)] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        },
        [](QKeychain::Job* job) {
            // The cast holds because the make function for this call always builds a
            // ReadPasswordJob.
            return static_cast<QKeychain::ReadPasswordJob*>(job)->binaryData();
        },
        m_deadline);
    if (!outcome)
        return refuse("the keyring did not answer in time");
    if (outcome->error == QKeychain::EntryNotFound)
        // Also what a locked keyring answers once its unlock prompt could not be shown.
        return refuse("its keyring entry is gone or locked");
    if (outcome->error != QKeychain::NoError) {
        qCWarning(lcPlatform).noquote()
            << "Protected value rejected: the keyring refused it:" << describe(*outcome);
        return std::nullopt;
    }
    return outcome->data;
}

void KeyringDataProtection::discard(const QByteArray& stored) {
    if (!isKeyringReference(stored)) {
        if (m_previous)
            m_previous->discard(stored);
        return;
    }
    const std::optional<QByteArray> name = unwrap(keyringPrefix, stored);
    if (!name)
        return;
    const std::optional<JobOutcome> outcome = KeychainThread::instance().run(
        [service = m_service, key = QString::fromUtf8(*name)] {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        },
        {}, m_deadline);
    // A missed deadline was already logged in run(), and a missing entry means there is nothing
    // left to remove, so neither is reported here.
    if (outcome && outcome->error != QKeychain::NoError &&
        outcome->error != QKeychain::EntryNotFound) {
        qCWarning(lcPlatform).noquote()
            << "Keyring entry could not be removed:" << describe(*outcome);
    }
}

bool KeyringDataProtection::isServiceAvailable(std::chrono::milliseconds deadline) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Returns the first reply argument, or an invalid QVariant on an error or timeout, which then
    // reads as false or as an empty list.
    const auto ask = [&](const char* method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
        call.setArguments(arguments);
        // Each call blocks up to the deadline, so the whole check can take about twice that.
        const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(deadline.count()));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().constFirst()
                   : QVariant();
    };
    const QString name = QString::fromLatin1(secretServiceName);
    if (ask("NameHasOwner", {name}).toBool())
        return true;
    // A service the bus starts on first use (gnome-keyring outside a GNOME session).
    return ask("ListActivatableNames", {}).toStringList().contains(name);
}

} // namespace zorvek
