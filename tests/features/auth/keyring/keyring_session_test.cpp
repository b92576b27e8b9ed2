/*
 * Tests that the auth repository keeps a saved session through restarts, token refreshes, sign-out
 * and a move from the key-file form, whichever data protection the program picks. The tests also
 * check that the preferences file never holds the raw tokens. Each Process stands for one start of
 * the program over a shared temporary data folder, so destroying one and calling start() again
 * makes the next one read only what reached disk or the keyring. In the secret-service run,
 * helpers talk to the Secret Service over D-Bus directly to count, delete and lock items and to
 * freeze its process. That lets the tests check what the keyring holds without going through the
 * code under test.
 */
#include "core/platform/app_paths.h"
#include "core/platform/data_protection.h"
#include "core/platform/json_preferences_store.h"
#include "core/platform/keyring_data_protection.h"
#include "core/platform/sodium_data_protection.h"
#include "features/auth/data/auth_repository.h"
#include "features/auth/data/session_keys.h"
#include "features/auth/data/session_store_error.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace zorvek;
using namespace Qt::StringLiterals;

// These tests run twice through run_keyring_test: once against gnome-keyring on a private
// session bus, once with no session bus at all, where the key file must take over and the same
// behaviour hold.
namespace {

using Attributes = QMap<QString, QString>;

// Only the exact value "secret-service" selects the keyring run; any other non-empty value means
// the key-file run.
bool withSecretService() {
    return qgetenv("ZORVEK_TEST_KEYRING") == "secret-service";
}

// Any non-empty value counts, so with the variable unset, as in a plain run outside the wrapper,
// SetUp skips every test.
bool launchedByWrapper() {
    return !qgetenv("ZORVEK_TEST_KEYRING").isEmpty();
}

// The suffix goes into both tokens, so users with different suffixes differ only in their tokens;
// a restore that equals sampleUser(u"2"_s) shows the refreshed tokens came back, not the first
// ones.
AuthUser sampleUser(const QString& suffix = u"1"_s) {
    return AuthUser{.uid = u"uid-keyring"_s,
                    .email = u"ana@example.com"_s,
                    .displayName = u"Ana Lima"_s,
                    .provider = u"password"_s,
                    .idToken = u"eyJhbGciOiJub25lIn0.keyring-id-token-"_s + suffix,
                    .refreshToken = u"AMf-vBkeyring-refresh-token-"_s + suffix,
                    .expiresAt = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000)};
}

// Builds the call without sending it; callers add arguments and send it themselves.
QDBusMessage secretServiceCall(const QString& path, const QString& method) {
    return QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, path,
                                          u"org.freedesktop.Secret.Service"_s, method);
}

// The keyring items QtKeychain keeps for `service`, asked of the Secret Service itself.
// The process that owns the Secret Service's name on the private bus.
pid_t secretServiceProcess() {
    // Asks the bus daemon which process owns the Secret Service's well-known name; a failed call
    // or an empty reply gives 0, which FrozenProcess reports as not frozen.
    QDBusMessage ask =
        QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                       u"org.freedesktop.DBus"_s, u"GetConnectionUnixProcessID"_s);
    ask.setArguments({u"org.freedesktop.secrets"_s});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ask, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return static_cast<pid_t>(reply.arguments().at(0).toUInt());
}

// Stops a process for as long as it lives, and lets it go on afterwards, whatever happens.
class FrozenProcess {
public:
    // m_pid keeps the pid only when kill reports success and is 0 otherwise, so the destructor
    // sends SIGCONT only to a process this object really stopped.
    explicit FrozenProcess(pid_t pid)
        : m_pid(::kill(pid, SIGSTOP) == 0 ? pid : 0) {}
    ~FrozenProcess() {
        if (m_pid > 0)
            ::kill(m_pid, SIGCONT);
    }
    // A copy would let two destructors resume the same process, so copying is deleted.
    FrozenProcess(const FrozenProcess&) = delete;
    FrozenProcess& operator=(const FrozenProcess&) = delete;
    bool frozen() const { return m_pid > 0; }

private:
    pid_t m_pid;
};

// SearchItems replies with two lists, unlocked and locked item paths; both are joined so locked
// items are counted too. A reply of any other shape yields an empty list, after the EXPECT has
// already recorded the failure.
QList<QDBusObjectPath> keyringItems(const QString& service) {
    QDBusMessage search = secretServiceCall(u"/org/freedesktop/secrets"_s, u"SearchItems"_s);
    search.setArguments({QVariant::fromValue(Attributes{{u"server"_s, service}})});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search, QDBus::Block, 5000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    if (reply.arguments().size() != 2)
        return {};
    return qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)) +
           qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
}

// Replies to Delete are ignored, so an item that cannot be deleted stays and shows up in later
// counts.
void deleteKeyringItems(const QString& service) {
    for (const QDBusObjectPath& item : keyringItems(service)) {
        const QDBusMessage remove =
            QDBusMessage::createMethodCall(u"org.freedesktop.secrets"_s, item.path(),
                                           u"org.freedesktop.Secret.Item"_s, u"Delete"_s);
        QDBusConnection::sessionBus().call(remove, QDBus::Block, 5000);
    }
}

// A file that cannot be opened records a failure and returns an empty array, so the contains()
// checks that follow see no content.
QByteArray readRaw(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class KeyringSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!launchedByWrapper())
            GTEST_SKIP() << "run through run_keyring_test, which provides the session bus";
        // Registering the QMap type lets keyringItems send the attribute map as a D-Bus
        // dictionary.
        qDBusRegisterMetaType<Attributes>();
        ASSERT_TRUE(folder.isValid());
        // Pointing the data folder at a fresh temporary folder gives each test its own preferences
        // file and key file.
        paths.data = folder.path();
        // Items left by earlier tests or runs are deleted, so the item counts of 2 or 0 reflect
        // this test alone; the key-file run starts clean through the new folder.
        if (withSecretService())
            deleteKeyringItems(service());
    }

    static QString service() { return KeyringDataProtection::defaultService(); }

    // One start of the program: a protection chosen as the program chooses it, over the
    // preferences file as it is on disk.
    struct Process {
        // Members are built in declaration order, so protection and preferences exist before the
        // repository that is built from both; createSystemDataProtection chooses the protection
        // from the paths as the program does.
        explicit Process(const AppPaths& paths)
            : protection(createSystemDataProtection(paths))
            , preferences(paths.preferencesFile())
            , repository(preferences, *protection) {}

        std::unique_ptr<DataProtection> protection;
        JsonPreferencesStore preferences;
        AuthRepository repository;
    };

    std::unique_ptr<Process> start() { return std::make_unique<Process>(paths); }

    // A separate store rereads the file, so the result is what is on disk rather than what a live
    // Process holds; a missing key gives an empty string.
    QString storedToken(QLatin1StringView key) {
        return JsonPreferencesStore(paths.preferencesFile()).getString(key).value_or(QString());
    }

    // The form the program stores its tokens in here: a keyring reference, or the key file's.
    void expectStoredForm() {
        for (const QLatin1StringView key : {sessionKeys::idToken, sessionKeys::refreshToken}) {
            const QByteArray stored = storedToken(key).toUtf8();
            // The key-file form is recognised by its "zvs1:" prefix, the same prefix the migration
            // test checks for a session the key file sealed.
            const bool expectedForm = withSecretService()
                                          ? DataProtection::isKeyringReference(stored)
                                          : stored.startsWith("zvs1:");
            EXPECT_TRUE(expectedForm) << stored.toStdString();
        }
    }

    QTemporaryDir folder;
    AppPaths paths;
};

// The tokens must be absent from the raw bytes while the email is present, which shows the file
// was written but the secrets went elsewhere; two keyring items means one per token.
TEST_F(KeyringSessionTest, SignInKeepsBothTokensOutOfThePreferencesFile) {
    const AuthUser user = sampleUser();
    start()->repository.persistSession(user);

    const QByteArray raw = readRaw(paths.preferencesFile());
    EXPECT_FALSE(raw.contains(user.idToken.toUtf8())) << raw.toStdString();
    EXPECT_FALSE(raw.contains(user.refreshToken.toUtf8())) << raw.toStdString();
    EXPECT_TRUE(raw.contains("ana@example.com"));
    expectStoredForm();
    if (withSecretService()) {
        EXPECT_EQ(keyringItems(service()).size(), 2);
        // Nothing was sealed with a key file, so none was made.
        EXPECT_FALSE(QFile::exists(paths.keyFile()));
    }
}

TEST_F(KeyringSessionTest, ARestartRestoresTheSessionAndARefreshReplacesTheEntries) {
    // start() returns a temporary here, so this Process is destroyed at the end of the statement,
    // before the restart reads.
    start()->repository.persistSession(sampleUser(u"1"_s));

    auto restarted = start();
    EXPECT_EQ(restarted->repository.restoreSession(), sampleUser(u"1"_s));

    // A token refresh writes new tokens; the entries of the replaced ones go.
    restarted->repository.persistSession(sampleUser(u"2"_s));
    // Resetting ends the second start before the third reads, as a program exit would.
    restarted.reset();
    EXPECT_EQ(start()->repository.restoreSession(), sampleUser(u"2"_s));
    // Still two items after the refresh, so the suffix-1 entries were removed, not kept beside the
    // new ones.
    if (withSecretService()) {
        EXPECT_EQ(keyringItems(service()).size(), 2);
    }
}

TEST_F(KeyringSessionTest, SignOutLeavesNoEntryAndNoReference) {
    auto process = start();
    process->repository.persistSession(sampleUser());
    // The reference is copied before clearSession so it can be tried after the entries are gone.
    const QByteArray reference = storedToken(sessionKeys::idToken).toUtf8();

    process->repository.clearSession();

    EXPECT_EQ(process->repository.restoreSession(), std::nullopt);
    EXPECT_FALSE(readRaw(paths.preferencesFile()).contains("auth_token"));
    if (withSecretService()) {
        EXPECT_TRUE(keyringItems(service()).isEmpty());
        // A copy of the old reference leads nowhere either.
        EXPECT_EQ(process->protection->unprotect(reference), std::nullopt);
    }
}

TEST_F(KeyringSessionTest, ASessionInTheKeyFileFormMovesAtItsNextWrite) {
    // What the program stored before it used the keyring.
    {
        SodiumDataProtection keyFile(paths.keyFile());
        JsonPreferencesStore preferences(paths.preferencesFile());
        // The block ends the key-file protection and its store before the program starts, so the
        // new Process sees only what was written to disk.
        AuthRepository(preferences, keyFile).persistSession(sampleUser(u"old"_s));
    }
    ASSERT_TRUE(storedToken(sessionKeys::idToken).startsWith(u"zvs1:"_s));

    auto process = start();
    const std::optional<AuthUser> restored = process->repository.restoreSession();
    ASSERT_EQ(restored, sampleUser(u"old"_s));
    // Writing the restored user back is the next write; in the keyring run the tokens then become
    // keyring references held in two items.
    process->repository.persistSession(*restored);
    process.reset();

    expectStoredForm();
    EXPECT_EQ(start()->repository.restoreSession(), sampleUser(u"old"_s));
    if (withSecretService()) {
        EXPECT_EQ(keyringItems(service()).size(), 2);
    }
}

TEST_F(KeyringSessionTest, TheCommandLineSharesTheSessionOrSaysTheKeyringIsOutOfReach) {
    // The command line keeps its data where the window does.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.path() + u"/data"_s;
    // The CLI gets XDG_DATA_HOME set to dataHome below, so placing the data folder under it makes
    // both resolve to the same preferences file.
    paths.data = dataHome + u"/Zorvek/Zorvek Uploader"_s;
    start()->repository.persistSession(sampleUser());

    // Waits up to 60 s; standard output and error are joined so the messages are found on either
    // stream.
    const auto runWhoami = [&](const QProcessEnvironment& environment) {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(ZORVEK_CLI_EXECUTABLE),
                  {u"--config"_s, QStringLiteral(ZORVEK_SOURCE_DIR) + u"/config/development.json"_s,
                   u"whoami"_s});
        EXPECT_TRUE(cli.waitForFinished(60'000));
        return std::pair{cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput() +
                                                           cli.readAllStandardError())};
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, dataHome);
    environment.insert(u"HOME"_s, home.path());
    // HOME and the documents folder point into the temporary home, so the CLI reads nothing from
    // the real user's home.
    environment.insert(u"XDG_DOCUMENTS_DIR"_s, home.path() + u"/Documents"_s);

    const auto [shared, sharedOutput] = runWhoami(environment);
    EXPECT_EQ(shared, 0) << sharedOutput.toStdString();
    EXPECT_TRUE(sharedOutput.contains(u"ana@example.com"_s)) << sharedOutput.toStdString();

    if (withSecretService()) {
        // The same session, seen from a shell without the desktop's session bus.
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s,
                           u"unix:path="_s + home.path() + u"/no-bus"_s);
        // The bus address names a socket that does not exist, so the keyring cannot be reached;
        // exit code 3 and the absence of "Sign in again" show the session is reported as out of
        // reach rather than lost.
        const auto [refused, refusedOutput] = runWhoami(environment);
        EXPECT_EQ(refused, 3) << refusedOutput.toStdString();
        EXPECT_TRUE(refusedOutput.contains(
            u"The saved sign-in is kept in the desktop keyring, which cannot be reached "
            "without the desktop's session bus."_s))
            << refusedOutput.toStdString();
        EXPECT_FALSE(refusedOutput.contains(u"Sign in again"_s)) << refusedOutput.toStdString();
    }
}

TEST_F(KeyringSessionTest, AKeyringThatAnswersTooLateFailsTheRestoreAndClearsNothing) {
    if (!withSecretService())
        GTEST_SKIP() << "needs a Secret Service";
    start()->repository.persistSession(sampleUser());
    const QByteArray before = readRaw(paths.preferencesFile());
    {
        // The keyring's process is stopped, so it cannot answer within any deadline (a deadline
        // of zero alone loses the race against a fast keyring now and then).
        const FrozenProcess keyring(secretServiceProcess());
        // If the keyring's pid could not be found or stopped, the test ends here instead of
        // running against a keyring that still answers.
        ASSERT_TRUE(keyring.frozen());
        KeyringDataProtection silent(service(), nullptr, std::chrono::milliseconds{300});
        JsonPreferencesStore preferences(paths.preferencesFile());
        AuthRepository repository(preferences, silent);
        // The restore must throw rather than return no session, and the file bytes must stay
        // unchanged, so a slow keyring does not sign the user out.
        EXPECT_THROW(repository.restoreSession(), SessionStoreError);
    }
    EXPECT_EQ(readRaw(paths.preferencesFile()), before);

    // Once the late answer has come, the keyring serves the next start again.
    std::optional<AuthUser> restored;
    QElapsedTimer clock;
    clock.start();
    // Once the frozen keyring resumes, the new starts may fail while it catches up; fresh starts
    // are retried every 50 ms for up to 5000 ms until one restores.
    while (!restored && clock.elapsed() < 5000) {
        try {
            restored = start()->repository.restoreSession();
        } catch (const SessionStoreError&) {
            QThread::msleep(50);
        }
    }
    EXPECT_EQ(restored, sampleUser());
}

// Runs last: the keyring stays locked for the rest of the process.
class LockedKeyringTest : public KeyringSessionTest {};

TEST_F(LockedKeyringTest, ALockedKeyringFailsTheRestoreInTimeAndClearsNothing) {
    if (!withSecretService())
        GTEST_SKIP() << "needs a Secret Service to lock";
    start()->repository.persistSession(sampleUser());
    const QByteArray before = readRaw(paths.preferencesFile());

    // Locks the login collection, which holds the items; if the Lock call gets no plain reply the
    // test stops.
    QDBusMessage lock = secretServiceCall(u"/org/freedesktop/secrets"_s, u"Lock"_s);
    lock.setArguments({QVariant::fromValue(
        QList<QDBusObjectPath>{QDBusObjectPath(u"/org/freedesktop/secrets/collection/login"_s)})});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock, QDBus::Block, 5000);
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();

    constexpr std::chrono::milliseconds deadline{1500};
    KeyringDataProtection protection(service(), nullptr, deadline);
    JsonPreferencesStore preferences(paths.preferencesFile());
    AuthRepository repository(preferences, protection);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(repository.restoreSession(), SessionStoreError);
    // Two reads at most, each bounded by the deadline.
    EXPECT_LT(clock.elapsed(), 2 * deadline.count() + 1000);
    EXPECT_EQ(readRaw(paths.preferencesFile()), before);
}

} // namespace
