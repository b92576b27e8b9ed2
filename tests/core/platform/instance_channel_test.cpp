/*
 * Tests the channel one running instance listens on and a later start uses to ask it to activate.
 * Names come from nameFor on a data folder path; a listening InstanceChannel emits
 * activationRequested for each valid request, while the static requestActivation connects, asks
 * and reports whether it was answered within a timeout. The asking side runs on a thread of its
 * own so the test thread's event loop can serve the listener meanwhile.
 */
#include "core/platform/instance_channel.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using namespace zorvek;

namespace {

class InstanceChannelTest : public ::testing::Test {
protected:
    // Asks from another thread, as a second process would, while this one's event loop serves.
    bool requestActivation(std::chrono::milliseconds timeout) {
        std::atomic<bool> done = false;
        bool answered = false;
        std::thread asker([&] {
            answered = InstanceChannel::requestActivation(name, timeout);
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, 10'000);
        // `answered` is read only after join, so the thread's write is complete.
        asker.join();
        EXPECT_TRUE(finished);
        return answered;
    }

    QTemporaryDir dir;
    const QString name = InstanceChannel::nameFor(dir.filePath(QStringLiteral("data")));
};

TEST_F(InstanceChannelTest, ALaterStartReachesTheRunningOne) {
    InstanceChannel channel(name);
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    QSignalSpy activations(&channel, &InstanceChannel::activationRequested);

    EXPECT_TRUE(requestActivation(5s));
    EXPECT_EQ(activations.count(), 1);
    EXPECT_TRUE(requestActivation(5s));
    EXPECT_EQ(activations.count(), 2);
}

TEST_F(InstanceChannelTest, NobodyListeningMeansNoAfterTheTimeout) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(requestActivation(300ms));
    // Without a listener the call keeps retrying until the timeout instead of failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms) << "it keeps trying meanwhile";
}

TEST_F(InstanceChannelTest, NamesDifferPerDataFolderAndStayShort) {
    const QString other = InstanceChannel::nameFor(dir.filePath(QStringLiteral("other")));
    EXPECT_NE(name, other);
    // Paths are compared in normalised form: data/../data gives the same name as data.
    EXPECT_EQ(name, InstanceChannel::nameFor(dir.filePath(QStringLiteral("data/../data"))));
    EXPECT_LE(name.size(), 48);
}

TEST_F(InstanceChannelTest, AnUnknownRequestIsDroppedWithoutAnActivation) {
    InstanceChannel channel(name);
    ASSERT_TRUE(channel.listen());
    QSignalSpy activations(&channel, &InstanceChannel::activationRequested);

    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(2000));
    // Not a known request: the channel drops the connection, which the wait below sees as the
    // unconnected state, and emits nothing.
    socket.write("raise please\n");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(activations.count(), 0);
}

#ifdef Q_OS_UNIX
TEST_F(InstanceChannelTest, AnEndpointLeftByAKilledHolderIsReplaced) {
    // What a process killed with -9 leaves behind: the socket file, nobody listening on it.
    QFile stale(QDir::tempPath() + QLatin1Char('/') + name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    InstanceChannel channel(name);
    ASSERT_TRUE(channel.listen()) << channel.errorString().toStdString();
    QSignalSpy activations(&channel, &InstanceChannel::activationRequested);
    EXPECT_TRUE(requestActivation(5s));
    EXPECT_EQ(activations.count(), 1);
}
#endif

} // namespace
