/*
 * Tests the real WatcherRepository against a temporary folder on disk. The filter test calls
 * _isImageEvent directly. The fixture subscribes to the watched folder, records delivered events
 * and errors, and reads events back through eventsSoFar, which writes a marker photo and waits for
 * it rather than guessing a delay. Further tests cover deletion of the watched folder, cancelling
 * by call, by destroying the subscription and from inside an event handler, and dispose(). The
 * cancel test counts entries under /proc/self/fd, so it depends on that procfs listing being
 * present.
 */
#include "core/async/sync_wait.h"
#include "features/watcher/data/watcher_repository.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zorvek {

// Lets gtest print a WatchEvent in failure messages as kind and path; names is indexed by the
// enum's integer value, so it relies on added, modified and removed being 0, 1 and 2.
void PrintTo(const WatchEvent& event, std::ostream* out) {
    static const char* const names[] = {"added", "modified", "removed"};
    *out << names[static_cast<int>(event.kind)] << ' ' << event.path.toStdString();
}

namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Events = std::vector<WatchEvent>;

// Upper bound in milliseconds on each wait for a filesystem notification.
constexpr int waitMs = 10000;

void writeFile(const QString& path, const QByteArray& content = "photo bytes") {
    QFile file(path);
    // ASSERT_* inside a void helper returns only from this helper on failure, not from the calling
    // test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

// Number of open file descriptors of this process, taken from the entries of /proc/self/fd; the
// cancel test compares it before and after to see the watch released.
int openDescriptorCount() {
    return static_cast<int>(
        QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// Here jpg, jpeg and png pass in any letter case and at any depth, while a modified event, .txt,
// .cr2 and a .part suffix after .jpg are rejected: only the last extension counts.
TEST(WatcherRepositoryFilter, PassesOnlyPhotosAddedOrRemoved) {
    const struct {
        DirectoryChange change;
        const char* path;
        bool passed;
    } cases[] = {
        {DirectoryChange::added, "/w/a.jpg", true},
        {DirectoryChange::removed, "/w/b.JPEG", true},
        {DirectoryChange::added, "/w/sub/c.Png", true},
        {DirectoryChange::modified, "/w/a.jpg", false},
        {DirectoryChange::added, "/w/notes.txt", false},
        {DirectoryChange::added, "/w/a.jpg.part", false},
        {DirectoryChange::removed, "/w/raw.cr2", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(WatcherRepository::_isImageEvent({test.change, QString::fromUtf8(test.path)}),
                  test.passed)
            << test.path;
    }
}

class WatcherRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        ASSERT_TRUE(QDir().mkpath(root()));
    }

    // The watched folder is a subfolder of the temporary dir, so a test can delete it while the
    // temporary dir itself stays.
    QString root() const { return m_temp.filePath(u"watched"_s); }
    QString inRoot(const QString& name) const { return root() + u'/' + name; }

    void subscribe() {
        // Assigning replaces any earlier subscription, which destroys it and so cancels it; the
        // handlers capture this, which the member subscription cannot outlive.
        m_subscription = m_repository.watch(
            root(), {.onEvent = [this](const WatchEvent& event) { onEvent(event); },
                     .onError = [this](const QString& reason) { m_errors.push_back(reason); }});
    }

    // Virtual so a derived fixture can act inside the delivery callback, as
    // WatcherRepositoryCancelledByHandler does.
    virtual void onEvent(const WatchEvent& event) { m_events.push_back(event); }

    // What has arrived up to a marker photo written last (the marker itself left out).
    Events eventsSoFar() {
        // A new marker name on each call, so a marker left from an earlier call cannot satisfy
        // this wait.
        const QString marker = inRoot(u"marker-%1.jpg"_s.arg(++m_markers));
        writeFile(marker);
        const auto isMarker = [&](const WatchEvent& event) { return event.path == marker; };
        // A timed-out wait is a non-fatal failure; the events that did arrive are still returned.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return std::ranges::any_of(m_events, isMarker); }, waitMs));
        Events events;
        // std::exchange leaves m_events empty, so the next call sees only later events.
        for (const WatchEvent& event : std::exchange(m_events, {})) {
            if (!isMarker(event))
                events.push_back(event);
        }
        return events;
    }

    QTemporaryDir m_temp;
    WatcherRepository m_repository;
    std::unique_ptr<FolderSubscription> m_subscription;
    Events m_events;
    std::vector<QString> m_errors;
    int m_markers = 0;
};

TEST_F(WatcherRepositoryTest, ReportsPhotosAddedAndRemovedAndNothingElse) {
    ASSERT_TRUE(QDir().mkpath(inRoot(u"sub"_s)));
    subscribe();
    writeFile(inRoot(u"photo.jpg"_s));
    writeFile(inRoot(u"notes.txt"_s));
    writeFile(inRoot(u"sub/SECOND.PNG"_s));
    writeFile(inRoot(u"photo.jpg"_s), "saved again");
    QFile::remove(inRoot(u"notes.txt"_s));
    QFile::remove(inRoot(u"photo.jpg"_s));

    // Only the two additions and the one removal arrive, in the order they happened: the rewrite
    // of photo.jpg, everything about notes.txt and the marker are left out.
    EXPECT_EQ(eventsSoFar(), (Events{{WatchEventKind::added, inRoot(u"photo.jpg"_s)},
                                     {WatchEventKind::added, inRoot(u"sub/SECOND.PNG"_s)},
                                     {WatchEventKind::removed, inRoot(u"photo.jpg"_s)}}));
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(WatcherRepositoryTest, PassesOnTheErrorWhenTheFolderIsDeleted) {
    subscribe();
    ASSERT_TRUE(QDir(root()).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_errors.empty(); }, waitMs));
    // The message carries the cleaned path, so it matches even if root() had redundant separators.
    EXPECT_EQ(m_errors, (std::vector<QString>{u"The watched folder \"%1\" was deleted"_s.arg(
                            QDir::cleanPath(root()))}));
}

TEST_F(WatcherRepositoryTest, CancelCompletesAtOnceEndsDeliveryAndReleasesTheWatch) {
    const int before = openDescriptorCount();
    subscribe();
    EXPECT_NE(m_repository.lastWatcher(), nullptr);
    // The subscription adds exactly one descriptor.
    EXPECT_EQ(openDescriptorCount(), before + 1);
    writeFile(inRoot(u"before-cancel.jpg"_s));

    Task<void> cancelled = m_subscription->cancel();
    // Ready straight after the call, so cancel completes without suspending; the 1 s syncWait
    // below only collects the finished task.
    EXPECT_TRUE(cancelled.isReady());
    syncWait(std::move(cancelled), 1s);
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_EQ(m_repository.lastWatcher(), nullptr) << "the watcher went with its subscription";

    // The same folder watched again hears the next photo; the cancelled subscription heard
    // nothing, not even the photo written before it was cancelled.
    const Events heardByCancelled = std::exchange(m_events, {});
    subscribe();
    writeFile(inRoot(u"after-cancel.jpg"_s));
    EXPECT_EQ(eventsSoFar(), (Events{{WatchEventKind::added, inRoot(u"after-cancel.jpg"_s)}}));
    EXPECT_TRUE(heardByCancelled.empty());

    m_subscription.reset();
    EXPECT_EQ(openDescriptorCount(), before) << "destroying a subscription cancels it";
}

class WatcherRepositoryCancelledByHandler : public WatcherRepositoryTest {
protected:
    // Cancels from inside the first delivered event; the cancel must already be complete when it
    // returns, even in the middle of delivery.
    void onEvent(const WatchEvent& event) override {
        m_events.push_back(event);
        auto cancelled = m_subscription->cancel();
        EXPECT_TRUE(cancelled.isReady());
    }
};

TEST_F(WatcherRepositoryCancelledByHandler, HearsNothingAfterTheCancel) {
    subscribe();
    writeFile(inRoot(u"one.jpg"_s));
    writeFile(inRoot(u"two.jpg"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_events.empty(); }, waitMs));
    // A short extra wait so that a second event, if it were still going to be delivered, would
    // arrive before the check.
    QTest::qWait(50);
    EXPECT_EQ(m_events, (Events{{WatchEventKind::added, inRoot(u"one.jpg"_s)}}));
}

TEST_F(WatcherRepositoryTest, DisposeForgetsTheLastWatcherButLeavesItsSubscriptionLive) {
    subscribe();
    const DirectoryWatcher* last = m_repository.lastWatcher();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->folder(), QDir::cleanPath(root()));

    // dispose() only drops the repository's reference to the last watcher; the subscription still
    // owns that watcher and keeps delivering.
    m_repository.dispose();
    EXPECT_EQ(m_repository.lastWatcher(), nullptr);
    writeFile(inRoot(u"still.jpg"_s));
    EXPECT_EQ(eventsSoFar(), (Events{{WatchEventKind::added, inRoot(u"still.jpg"_s)}}));
}

} // namespace
} // namespace zorvek
