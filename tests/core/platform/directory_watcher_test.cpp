/*
 * Exercises the directory watcher against a real temporary folder tree: each test builds files and
 * folders, starts a watcher through createDirectoryWatcher with callbacks that append to m_events
 * and m_errors, changes the tree, then compares what the callbacks collected. Events arrive
 * through the Qt event loop, so eventsSoFar writes a marker file and spins the loop until the
 * marker is reported, relying on the kernel's ordered queue so that everything earlier has already
 * arrived. Parameterized suites cover file and folder changes, failures that end the watch, and
 * handlers that stop or destroy the watcher mid-batch; the remaining tests cover startup, symbolic
 * links, and stop releasing its descriptor.
 */
#include "core/platform/directory_watcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zorvek {

// Readable failure messages: "added /tmp/.../a.jpg".
void PrintTo(const DirectoryEvent& event, std::ostream* out) {
    // The array is indexed by the enum's integer value, so its order must follow DirectoryChange's
    // values 0, 1 and 2.
    static const char* const names[] = {"added", "modified", "removed"};
    *out << names[static_cast<int>(event.change)] << ' ' << event.path.toStdString();
}

namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Events = std::vector<DirectoryEvent>;

// qWaitFor returns as soon as its condition holds, so this 10 s bound is only reached when an
// expected event or error never comes.
constexpr int waitMs = 10000;

// Creates or truncates the file; the QFile closes when it leaves scope, and that close is what the
// slow-write test shows the watcher waits for before reporting.
void writeFile(const QString& path, const QByteArray& content = "photo bytes") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

void makeFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// Calls the system rename so a file or a whole folder moves in one step between the two folders,
// which share one file system.
void rename(const QString& from, const QString& to) {
    ASSERT_EQ(::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()), 0)
        << from.toStdString() << " -> " << to.toStdString();
}

// Counts the entries of /proc/self/fd, one per open descriptor of this process; this only works on
// Linux.
int openDescriptorCount() {
    return static_cast<int>(
        QDir(u"/proc/self/fd"_s).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// The temporary directory holds "watched" and "elsewhere" side by side, so moves between them are
// plain renames rather than copies.
class DirectoryWatcherTest : public ::testing::Test {
protected:
    // Both folders must exist before any case builds files in them.
    void SetUp() override {
        ASSERT_TRUE(m_temp.isValid());
        makeFolder(root());
        makeFolder(outside());
    }

    // The watched folder, and a folder beside it on the same file system.
    QString root() const { return m_temp.filePath(u"watched"_s); }
    QString outside() const { return m_temp.filePath(u"elsewhere"_s); }
    // `relative` may hold slashes for nested paths such as sub/deeper/h.jpg.
    QString inRoot(const QString& relative) const { return root() + u'/' + relative; }

    // Replaces any earlier watcher; events go through the virtual onEvent so a subclass can react
    // to them, while errors are only collected.
    void watch(const QString& folder) {
        m_watcher = createDirectoryWatcher(
            folder, {.onEvent = [this](const DirectoryEvent& event) { onEvent(event); },
                     .onError = [this](const QString& reason) { m_errors.push_back(reason); }});
    }
    void watch() { watch(root()); }

    // Virtual so DirectoryWatcherEndedByHandler can stop or reset m_watcher from inside the
    // callback.
    virtual void onEvent(const DirectoryEvent& event) { m_events.push_back(event); }

    // Everything reported up to now: a last file is written and, the kernel's queue being
    // ordered, once it is reported everything before it has been. The marker is left out.
    Events eventsSoFar() {
        // A new name on each call (marker-1.txt, marker-2.txt, ...) so the marker of an earlier
        // call cannot satisfy this wait.
        const QString marker = inRoot(u"marker-%1.txt"_s.arg(++m_markers));
        writeFile(marker);
        const auto isMarker = [&](const DirectoryEvent& event) { return event.path == marker; };
        // A missing marker only fails the expectation: whatever did arrive is still returned, so
        // the caller's comparison shows it.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return std::ranges::any_of(m_events, isMarker); }, waitMs));
        Events events;
        // std::exchange empties m_events, so the next call sees only what arrives after this one.
        for (const DirectoryEvent& event : std::exchange(m_events, {})) {
            if (!isMarker(event))
                events.push_back(event);
        }
        return events;
    }

    QTemporaryDir m_temp;
    std::unique_ptr<DirectoryWatcher> m_watcher;
    Events m_events;
    std::vector<QString> m_errors;
    // Numbers the markers written by eventsSoFar.
    int m_markers = 0;
};

TEST_F(DirectoryWatcherTest, APhotoWrittenSlowlyIsReportedOnceAfterItsWriterClosesIt) {
    // Twenty flushed writes of 1 MiB give 20,971,520 bytes, the size the single report must
    // already see.
    constexpr qsizetype step = 1024 * 1024;
    constexpr int steps = 20;
    const QString path = inRoot(u"slow.jpg"_s);
    // Set only just before the close, so a report seen while it is still false came while the
    // writer had the file open.
    std::atomic<bool> closing = false;
    std::atomic<bool> finished = false;
    struct Seen {
        bool afterClose;
        qint64 size;
    };
    std::vector<Seen> seen;
    // Built inline rather than with watch() so the callback can also record the file size at the
    // moment of each report.
    m_watcher = createDirectoryWatcher(
        root(), {.onEvent =
                     [&](const DirectoryEvent& event) {
                         m_events.push_back(event);
                         // The size is read at report time; a report made mid-write would record
                         // fewer than step * steps bytes.
                         seen.push_back({closing.load(), QFileInfo(event.path).size()});
                     },
                 .onError = {}});

    // The writer runs on its own thread so this thread's event loop keeps running inside qWaitFor
    // and could deliver any early report.
    std::thread writer([&] {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            const QByteArray chunk(step, 'x');
            for (int i = 0; i < steps; ++i) {
                file.write(chunk);
                file.flush();
                std::this_thread::sleep_for(10ms);
            }
            // Completely written but still open: nothing may be reported yet.
            std::this_thread::sleep_for(300ms);
            closing = true;
        }
        // Reached even when the open failed, and `finished` is set either way, so the wait below
        // cannot hang.
        file.close();
        finished = true;
    });
    // The 30 s bound covers twenty 10 ms pauses plus the 300 ms hold with a wide margin.
    const bool done = QTest::qWaitFor([&] { return finished.load(); }, 30000);
    writer.join();
    ASSERT_TRUE(done);

    EXPECT_EQ(eventsSoFar(), (Events{{DirectoryChange::added, path}}));
    // `seen` also records the marker written by eventsSoFar, so exactly two entries means the
    // photo was reported once.
    ASSERT_EQ(seen.size(), 2u) << "the photo and the marker";
    EXPECT_TRUE(seen.front().afterClose);
    EXPECT_EQ(seen.front().size, step * steps);
}

// One row of the table: `before` may be empty and is then skipped, while `change` is always called
// after the watch starts.
struct ChangeCase {
    const char* name;
    // Builds what is there before watching starts; `at` makes a path in the watched folder,
    // `away` one beside it.
    std::function<void(const std::function<QString(QString)>& at,
                       const std::function<QString(QString)>& away)>
        before;
    std::function<void(const std::function<QString(QString)>& at,
                       const std::function<QString(QString)>& away)>
        change;
    std::vector<std::pair<DirectoryChange, QString>> expected; // paths relative to the folder
};

// Lets gtest name a failing case by its label rather than dumping the struct's bytes.
void PrintTo(const ChangeCase& test, std::ostream* out) {
    *out << test.name;
}

class DirectoryChanges : public DirectoryWatcherTest,
                         public ::testing::WithParamInterface<ChangeCase> {};

// Whatever `before` creates exists before watch(), so it is known but not reported; only what
// `change` does must appear, in order.
TEST_P(DirectoryChanges, AreReportedAsTheyHappen) {
    const ChangeCase& test = GetParam();
    const auto at = [this](const QString& relative) { return inRoot(relative); };
    const auto away = [this](const QString& relative) { return outside() + u'/' + relative; };
    if (test.before)
        test.before(at, away);
    watch();
    test.change(at, away);

    Events expected;
    // Turns each expected relative path into the absolute path the watcher reports.
    for (const auto& [change, relative] : test.expected)
        expected.push_back({change, inRoot(relative)});
    EXPECT_EQ(eventsSoFar(), expected);
    // Each case must also end without any error.
    EXPECT_TRUE(m_errors.empty());
}

using D = DirectoryChange;
using Path = std::function<QString(QString)>;

INSTANTIATE_TEST_SUITE_P(
    Files, DirectoryChanges,
    ::testing::Values(
        ChangeCase{"Written",
                   {},
                   [](const Path& at, const Path&) { writeFile(at(u"a.jpg"_s)); },
                   {{D::added, u"a.jpg"_s}}},
        ChangeCase{
            "MovedIn",
            [](const Path&, const Path& away) { writeFile(away(u"b.jpg"_s)); },
            [](const Path& at, const Path& away) { rename(away(u"b.jpg"_s), at(u"b.jpg"_s)); },
            {{D::added, u"b.jpg"_s}}},
        ChangeCase{"Deleted",
                   [](const Path& at, const Path&) { writeFile(at(u"c.jpg"_s)); },
                   [](const Path& at, const Path&) { QFile::remove(at(u"c.jpg"_s)); },
                   {{D::removed, u"c.jpg"_s}}},
        ChangeCase{
            "MovedAway",
            [](const Path& at, const Path&) { writeFile(at(u"c.jpg"_s)); },
            [](const Path& at, const Path& away) { rename(at(u"c.jpg"_s), away(u"c.jpg"_s)); },
            {{D::removed, u"c.jpg"_s}}},
        ChangeCase{"RenamedInside",
                   [](const Path& at, const Path&) { writeFile(at(u"d.jpg"_s)); },
                   [](const Path& at, const Path&) { rename(at(u"d.jpg"_s), at(u"e.jpg"_s)); },
                   {{D::removed, u"d.jpg"_s}, {D::added, u"e.jpg"_s}}},
        ChangeCase{"Rewritten",
                   [](const Path& at, const Path&) { writeFile(at(u"f.jpg"_s)); },
                   [](const Path& at, const Path&) { writeFile(at(u"f.jpg"_s), "new bytes"); },
                   {{D::modified, u"f.jpg"_s}}},
        ChangeCase{
            "ReplacedByRename",
            [](const Path& at, const Path& away) {
                // A different f.jpg waits beside the watched one, so the rename below replaces an
                // existing file and is reported as modified, not removed and added.
                writeFile(at(u"f.jpg"_s));
                writeFile(away(u"f.jpg"_s), "new bytes");
            },
            [](const Path& at, const Path& away) { rename(away(u"f.jpg"_s), at(u"f.jpg"_s)); },
            {{D::modified, u"f.jpg"_s}}},
        ChangeCase{"GoneBeforeItWasClosed",
                   {},
                   [](const Path& at, const Path&) {
                       // Written and flushed but deleted while still open: the file was never
                       // closed, so no event at all is expected.
                       QFile file(at(u"g.jpg"_s));
                       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                       file.write("half");
                       file.flush();
                       QFile::remove(at(u"g.jpg"_s));
                   },
                   {}},
        ChangeCase{"InAnExistingSubfolder",
                   [](const Path& at, const Path&) { makeFolder(at(u"sub/deeper"_s)); },
                   [](const Path& at, const Path&) { writeFile(at(u"sub/deeper/h.jpg"_s)); },
                   {{D::added, u"sub/deeper/h.jpg"_s}}},
        ChangeCase{
            "FolderMovedIn",
            [](const Path&, const Path& away) {
                // Only files appear in the expected list: each file of the moved-in tree is
                // reported on its own, at any depth, and the folders themselves are not.
                makeFolder(away(u"album/inner"_s));
                writeFile(away(u"album/i.jpg"_s));
                writeFile(away(u"album/inner/j.png"_s));
            },
            [](const Path& at, const Path& away) { rename(away(u"album"_s), at(u"album"_s)); },
            {{D::added, u"album/i.jpg"_s}, {D::added, u"album/inner/j.png"_s}}},
        ChangeCase{"FolderMovedOutThenWrittenTo",
                   [](const Path& at, const Path&) {
                       makeFolder(at(u"old"_s));
                       writeFile(at(u"old/k.jpg"_s));
                   },
                   [](const Path& at, const Path& away) {
                       // Once the folder has left, it is no longer followed: the write to l.jpg in
                       // its new place must produce nothing.
                       rename(at(u"old"_s), away(u"old"_s));
                       writeFile(away(u"old/l.jpg"_s));
                   },
                   {{D::removed, u"old/k.jpg"_s}}},
        ChangeCase{"FolderRenamedInside",
                   [](const Path& at, const Path&) {
                       makeFolder(at(u"before"_s));
                       writeFile(at(u"before/m.jpg"_s));
                   },
                   [](const Path& at, const Path&) {
                       // The renamed folder stays followed, so n.jpg, written after the rename, is
                       // reported under its new name.
                       rename(at(u"before"_s), at(u"after"_s));
                       writeFile(at(u"after/n.jpg"_s));
                   },
                   {{D::removed, u"before/m.jpg"_s},
                    {D::added, u"after/m.jpg"_s},
                    {D::added, u"after/n.jpg"_s}}},
        ChangeCase{"FolderDeleted",
                   [](const Path& at, const Path&) {
                       makeFolder(at(u"gone"_s));
                       writeFile(at(u"gone/o.jpg"_s));
                   },
                   [](const Path& at, const Path&) { QDir(at(u"gone"_s)).removeRecursively(); },
                   {{D::removed, u"gone/o.jpg"_s}}}),
    [](const ::testing::TestParamInfo<ChangeCase>& param) {
        // Gives each instance its label as the test name, e.g. DirectoryChanges/Written.
        return std::string(param.param.name);
    });

TEST_F(DirectoryWatcherTest, ANewSubfolderIsFollowedAndItsFilesReportedOnceFinished) {
    watch();
    makeFolder(inRoot(u"new"_s));
    writeFile(inRoot(u"new/p.jpg"_s));
    const Events created = eventsSoFar();
    // Counted rather than compared so p.jpg is checked to be reported exactly once, though the
    // folder and the file both appear before any event is read.
    EXPECT_EQ(std::ranges::count(created, DirectoryEvent{D::added, inRoot(u"new/p.jpg"_s)}), 1);

    // A folder moved in while one of its files is still being written: the finished file at
    // once, the open one only when its writer closes it.
    makeFolder(outside() + u"/batch"_s);
    writeFile(outside() + u"/batch/done.jpg"_s);
    // busy.jpg stays open across the rename below, so only the closed done.jpg may be reported at
    // once.
    QFile open(outside() + u"/batch/busy.jpg"_s);
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
    open.write("first half ");
    open.flush();
    rename(outside() + u"/batch"_s, inRoot(u"batch"_s));
    EXPECT_EQ(eventsSoFar(), (Events{{D::added, inRoot(u"batch/done.jpg"_s)}}));
    open.write("second half");
    open.close();
    // busy.jpg is reported after its close, under the path it has after the rename.
    EXPECT_EQ(eventsSoFar(), (Events{{D::added, inRoot(u"batch/busy.jpg"_s)}}));
}

TEST_F(DirectoryWatcherTest, StartsWithTheFilesThereKnownButNotReported) {
    writeFile(inRoot(u"q.jpg"_s));
    watch();
    // q.jpg was there before watch(), so nothing is reported; its removal below is, showing the
    // watcher knew of it.
    EXPECT_TRUE(eventsSoFar().empty());
    QFile::remove(inRoot(u"q.jpg"_s));
    EXPECT_EQ(eventsSoFar(), (Events{{D::removed, inRoot(u"q.jpg"_s)}}));
}

// root/loop links to the outside folder, and "link" beside root links to root; the watch is
// started through "link".
TEST_F(DirectoryWatcherTest, AFolderReachedThroughALinkIsReportedUnderTheLinkButLinksInsideAreNot) {
    makeFolder(outside() + u"/linked"_s);
    ASSERT_TRUE(QFile::link(outside(), inRoot(u"loop"_s)));
    const QString link = m_temp.filePath(u"link"_s);
    ASSERT_TRUE(QFile::link(root(), link));
    watch(link);
    writeFile(link + u"/x.jpg"_s);
    writeFile(outside() + u"/linked/y.jpg"_s);
    writeFile(inRoot(u"z.jpg"_s));
    // Waits for two events, then 50 ms more so a third, unwanted event such as y.jpg through
    // root/loop would have time to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_events.size() >= 2; }, waitMs));
    QTest::qWait(50);
    // Both files are reported under the link's path, not root's; y.jpg, reachable only through the
    // inner link, is absent.
    EXPECT_EQ(m_events, (Events{{D::added, link + u"/x.jpg"_s}, {D::added, link + u"/z.jpg"_s}}));
    EXPECT_TRUE(m_errors.empty());
}

struct FailureCase {
    const char* name;
    std::function<void(const QString& root, const QString& away)> breakIt;
    QString reasonPart;
};

void PrintTo(const FailureCase& test, std::ostream* out) {
    *out << test.name;
}

class DirectoryFailures : public DirectoryWatcherTest,
                          public ::testing::WithParamInterface<FailureCase> {};

// Breaking the folder in any of the ways below must end the watch with exactly one error whose
// text contains reasonPart.
TEST_P(DirectoryFailures, EndTheWatchWithOneError) {
    watch();
    GetParam().breakIt(root(), outside());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_errors.empty(); }, waitMs));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(m_errors.front().contains(GetParam().reasonPart)) << m_errors.front().toStdString();

    // Stopped: the folder back in place, nothing more is heard.
    makeFolder(root());
    writeFile(inRoot(u"r.jpg"_s));
    // The absence of events cannot be waited for, so a fixed pause stands in for it.
    QTest::qWait(100);
    EXPECT_EQ(m_errors.size(), 1u);
    EXPECT_TRUE(std::ranges::none_of(
        m_events, [&](const DirectoryEvent& event) { return event.path == inRoot(u"r.jpg"_s); }));
}

INSTANTIATE_TEST_SUITE_P(
    Folder, DirectoryFailures,
    ::testing::Values(FailureCase{"Deleted",
                                  [](const QString& root, const QString&) {
                                      // s.jpg is written first so the deleted folder still holds a
                                      // file.
                                      writeFile(root + u"/s.jpg"_s);
                                      QDir(root).removeRecursively();
                                  },
                                  u"was deleted"_s},
                      FailureCase{"RenamedAway",
                                  [](const QString& root, const QString& away) {
                                      rename(root, away + u"/renamed"_s);
                                  },
                                  u"was moved or renamed"_s},
                      FailureCase{"OverwhelmedWithChanges",
                                  [](const QString& root, const QString&) {
                                      // Twice the kernel's queue: a create and a close for each
                                      // file, with nobody reading in between.
                                      for (int i = 0; i < 16384; ++i) {
                                          const QByteArray path =
                                              QFile::encodeName(root + u"/%1.txt"_s.arg(i));
                                          // Each open with O_CREAT followed by close queues events
                                          // while the event loop does not run.
                                          const int fd =
                                              ::open(path.constData(), O_WRONLY | O_CREAT, 0600);
                                          ASSERT_GE(fd, 0);
                                          ::close(fd);
                                      }
                                  },
                                  u"were lost"_s}),
    [](const ::testing::TestParamInfo<FailureCase>& param) {
        return std::string(param.param.name);
    });

TEST_F(DirectoryWatcherTest, AFolderThatCannotBeWatchedIsReportedAfterTheCallNotDuringIt) {
    // The missing folder is not reported from inside createDirectoryWatcher; the error arrives
    // later through the event loop, with this exact text.
    watch(inRoot(u"missing"_s));
    EXPECT_TRUE(m_errors.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_errors.empty(); }, waitMs));
    EXPECT_EQ(m_errors, (std::vector<QString>{
                            u"The folder \"%1\" does not exist"_s.arg(inRoot(u"missing"_s))}));
}

TEST_F(DirectoryWatcherTest, AfterStopNothingArrivesAndTheSystemWatchIsReleased) {
    const int before = openDescriptorCount();
    watch();
    // The running watch holds exactly one descriptor of this process.
    EXPECT_EQ(openDescriptorCount(), before + 1);
    m_watcher->stop();
    // stop releases that descriptor at once, not at destruction.
    EXPECT_EQ(openDescriptorCount(), before);
    // A second stop must do nothing harmful.
    m_watcher->stop();

    // A second watch on the same folder hears the change the stopped one must not.
    Events second;
    // A second watcher on the same folder proves the write below does produce an event, so an
    // empty m_events means the stopped watcher stayed silent.
    const auto other = createDirectoryWatcher(
        root(),
        {.onEvent = [&](const DirectoryEvent& event) { second.push_back(event); }, .onError = {}});
    writeFile(inRoot(u"t.jpg"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.empty(); }, waitMs));
    // The extra pause gives a late event to the stopped watcher time to show.
    QTest::qWait(50);
    EXPECT_TRUE(m_events.empty());
    EXPECT_TRUE(m_errors.empty());
}

// A handler that ends the watch in the middle of a batch of changes.
class DirectoryWatcherEndedByHandler : public DirectoryWatcherTest,
                                       public ::testing::WithParamInterface<bool> {
protected:
    // With the parameter true the watcher is destroyed from inside its own callback; with false it
    // is only stopped.
    void onEvent(const DirectoryEvent& event) override {
        m_events.push_back(event);
        if (GetParam())
            m_watcher.reset();
        else
            m_watcher->stop();
    }
};

TEST_P(DirectoryWatcherEndedByHandler, HearsNothingMoreOfTheSameBatch) {
    watch();
    // Written before the event loop runs again, so all arrive in one read.
    for (const QString& name : {u"u.jpg"_s, u"v.jpg"_s, u"w.jpg"_s})
        writeFile(inRoot(name));
    // Three files written before the loop runs arrive in one read; after the first is handled the
    // watcher is stopped or destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_events.empty(); }, waitMs));
    QTest::qWait(50);
    // Only u.jpg may be heard: the other two of the same batch must be dropped.
    EXPECT_EQ(m_events, (Events{{D::added, inRoot(u"u.jpg"_s)}}));
}

INSTANTIATE_TEST_SUITE_P(Handler, DirectoryWatcherEndedByHandler, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Names the instances Handler/Destroying and Handler/Stopping.
                             return std::string(param.param ? "Destroying" : "Stopping");
                         });

} // namespace
} // namespace zorvek
