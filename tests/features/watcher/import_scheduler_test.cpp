/*
 * Tests the import scheduler, which runs submitted chunks of work one at a time and rotates
 * between tabs. Fake chunks record their start and finish in a shared Journal, can pause at a
 * Completer gate that the test opens, and throw when their name ends in an exclamation mark. A
 * parameterised test scripts submissions and cancellations made before and during a running chunk,
 * then compares the run order. Further tests cover submitting chunk by chunk, cancelling a tab,
 * and destroying the scheduler.
 */
#include "core/async/completer.h"
#include "core/async/sync_wait.h"
#include "core/async/timer_awaiter.h"
#include "features/watcher/data/import_scheduler.h"
#include "support/log_lines.h"
#include "support/qt_printers.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// What the chunks did. A chunk is named by its tab's letter and a number ("a1"); a name ending
// in "!" fails; a chunk with a gate waits at it until the test opens it.
struct Journal {
    // Names in the order chunks began, including ones that later threw.
    QStringList started;
    // Only chunks that got past their gate without throwing.
    QStringList finished;
    int running = 0;
    // Peak of running. Any value above one means two chunks overlapped.
    int mostRunning = 0;
    QHash<QString, Completer<void>> gates;
    // A name is added just before its chunk waits, so the test opens a gate only once the chunk
    // has reached it.
    QSet<QString> waitingAtGate;
};

Task<void> chunk(std::shared_ptr<Journal> journal, QString name) {
    journal->started.append(name);
    // Increments before comparing, so the peak counts this chunk.
    journal->mostRunning = std::max(journal->mostRunning, ++journal->running);
    // Real chunks wait for the store.
    co_await yieldToEventLoop();
    if (journal->gates.contains(name)) {
        const Completer<void> gate = journal->gates.value(name);
        journal->waitingAtGate.insert(name);
        co_await gate.wait();
    }
    // running drops before the throw, so a failing chunk is not left counted as running.
    --journal->running;
    if (name.endsWith(u'!'))
        throw std::runtime_error("disk I/O error");
    journal->finished.append(name);
}

// Wraps a chunk as deferred work: the coroutine starts only when the scheduler calls it, so a
// dropped chunk never appears in started.
ImportScheduler::Work work(const std::shared_ptr<Journal>& journal, const QString& name) {
    return [journal, name] { return chunk(journal, name); };
}

struct RotationCase {
    const char* what;
    QStringList before;   // submitted ("a1") or cancelled ("-a") while g0 runs
    QString pauseAt;      // a chunk that waits at a gate, if any
    QStringList during;   // submitted or cancelled while that chunk waits
    QStringList expected; // the chunks that ran after g0, in order
};

class ImportSchedulerRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(ImportSchedulerRotation, RunsOneChunkAtATimeWithTheTabsTakingTurns) {
    const RotationCase& c = GetParam();
    test::LogLines log(u"ImportScheduler"_s);
    ImportScheduler scheduler;
    auto journal = std::make_shared<Journal>();
    // g0 runs first and keeps the scheduler busy, so every step in before is queued behind it.
    journal->gates.insert(u"g0"_s, Completer<void>());
    if (!c.pauseAt.isEmpty())
        journal->gates.insert(c.pauseAt, Completer<void>());
    std::vector<Task<void>> completions;
    // A step beginning with a dash cancels the tab named after the dash. Otherwise the first
    // letter is the tab and the whole step is the chunk name.
    const auto apply = [&](const QStringList& steps) {
        for (const QString& step : steps) {
            if (step.startsWith(u'-'))
                scheduler.cancelTab(step.mid(1));
            else
                completions.push_back(scheduler.runChunk(step.left(1), work(journal, step)));
        }
    };
    // Opening a gate before its chunk is parked there would let later steps land before the chunk
    // even started.
    const auto open = [&](const QString& name) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return journal->waitingAtGate.contains(name); }, 5000))
            << name.toStdString() << " never reached its gate";
        journal->gates[name].complete();
    };

    completions.push_back(scheduler.runChunk(u"g"_s, work(journal, u"g0"_s)));
    apply(c.before);
    open(u"g0"_s);
    if (!c.pauseAt.isEmpty()) {
        open(c.pauseAt);
        // Reopened at once: the steps below run while the chunk has not yet resumed.
        apply(c.during);
    }
    // Every completion signal must become ready, including those of cancelled or failing chunks.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(completions.begin(), completions.end(),
                               [](const Task<void>& signal) { return signal.isReady(); });
        },
        5000));
    for (Task<void>& signal : completions)
        EXPECT_NO_THROW(syncWait(std::move(signal), 1s)) << "signals never fail";

    // g0 is removed, since the expected lists cover only what ran after it.
    QStringList ran = journal->started;
    ran.removeFirst();
    EXPECT_EQ(ran, c.expected);
    EXPECT_EQ(journal->mostRunning, 1);
    const bool failing = std::any_of(c.expected.cbegin(), c.expected.cend(),
                                     [](const QString& name) { return name.endsWith(u'!'); });
    // A failing chunk is logged once, and its signal still completes normally.
    EXPECT_EQ(log.startingWith(u"An import chunk failed"_s).size(), failing ? 1 : 0);
}

// Example: with a1 to a3 and b1 to b2 queued, the turns go a1, b1, a2, b2, a3. In the cursor case,
// a is dropped after b1, so the turn passes to c before returning to b.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImportSchedulerRotation,
    ::testing::Values(RotationCase{"two tabs alternate",
                                   {u"a1"_s, u"a2"_s, u"a3"_s, u"b1"_s, u"b2"_s},
                                   {},
                                   {},
                                   {u"a1"_s, u"b1"_s, u"a2"_s, u"b2"_s, u"a3"_s}},
                      RotationCase{"an emptied tab is skipped",
                                   {u"a1"_s, u"a2"_s, u"b1"_s, u"c1"_s, u"c2"_s},
                                   {},
                                   {},
                                   {u"a1"_s, u"b1"_s, u"c1"_s, u"a2"_s, u"c2"_s}},
                      RotationCase{"a tab that comes back joins at the end",
                                   {u"a1"_s, u"b1"_s, u"b2"_s},
                                   u"b1"_s,
                                   {u"a2"_s},
                                   {u"a1"_s, u"b1"_s, u"b2"_s, u"a2"_s}},
                      RotationCase{"cancelling waiting chunks drops them",
                                   {u"a1"_s, u"a2"_s, u"b1"_s, u"-a"_s},
                                   {},
                                   {},
                                   {u"b1"_s}},
                      RotationCase{"cancelling the running tab leaves its chunk running",
                                   {u"a1"_s, u"a2"_s, u"b1"_s},
                                   u"a1"_s,
                                   {u"-a"_s},
                                   {u"a1"_s, u"b1"_s}},
                      RotationCase{"cancelling a tab before the cursor keeps the next turn",
                                   {u"a1"_s, u"a2"_s, u"b1"_s, u"b2"_s, u"c1"_s, u"c2"_s},
                                   u"b1"_s,
                                   {u"-a"_s},
                                   {u"a1"_s, u"b1"_s, u"c1"_s, u"b2"_s, u"c2"_s}},
                      RotationCase{"cancelling a tab that never submitted changes nothing",
                                   {u"a1"_s, u"a2"_s, u"b1"_s, u"b2"_s, u"c1"_s, u"c2"_s},
                                   u"b1"_s,
                                   {u"-z"_s},
                                   {u"a1"_s, u"b1"_s, u"c1"_s, u"a2"_s, u"b2"_s, u"c2"_s}},
                      RotationCase{"a failing chunk completes its signal and the next runs",
                                   {u"a1!"_s, u"b1"_s, u"a2"_s},
                                   {},
                                   {},
                                   {u"a1!"_s, u"b1"_s, u"a2"_s}}),
    [](const ::testing::TestParamInfo<RotationCase>& param) {
        // Test names may not contain spaces, so the description is turned into an identifier.
        QString name = QString::fromLatin1(param.param.what);
        name.replace(u' ', u'_');
        return name.toStdString();
    });

// How the watcher submits a drop: the next chunk only once the previous one has finished.
Task<void> importInChunks(ImportScheduler& scheduler, std::shared_ptr<Journal> journal, QString tab,
                          int count) {
    // Each chunk is submitted only after the previous one completed, so a tab holds at most one
    // waiting chunk and must rejoin the rotation each time.
    for (int i = 1; i <= count; ++i) {
        auto done = scheduler.runChunk(tab, work(journal, tab + QString::number(i)));
        co_await std::move(done);
    }
}

TEST(ImportScheduler, TwoDropsSubmittingChunkByChunkAlternate) {
    ImportScheduler scheduler;
    auto journal = std::make_shared<Journal>();
    Task<void> first = importInChunks(scheduler, journal, u"a"_s, 3);
    Task<void> second = importInChunks(scheduler, journal, u"b"_s, 2);
    syncWait(std::move(first), 5s);
    syncWait(std::move(second), 5s);
    // a1 starts first because it is submitted first. b1 then gets the next turn, even though a2 is
    // submitted as soon as a1 ends.
    EXPECT_EQ(journal->started, QStringList({u"a1"_s, u"b1"_s, u"a2"_s, u"b2"_s, u"a3"_s}));
    EXPECT_EQ(journal->mostRunning, 1);
}

TEST(ImportScheduler, CancellingCompletesTheWaitingCompletionsAndLeavesTheRunningChunk) {
    ImportScheduler scheduler;
    auto journal = std::make_shared<Journal>();
    journal->gates.insert(u"a1"_s, Completer<void>());
    // a1 parks at its gate and keeps the scheduler busy, so a2 and a3 stay waiting.
    Task<void> running = scheduler.runChunk(u"a"_s, work(journal, u"a1"_s));
    Task<void> waiting1 = scheduler.runChunk(u"a"_s, work(journal, u"a2"_s));
    Task<void> waiting2 = scheduler.runChunk(u"a"_s, work(journal, u"a3"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal->waitingAtGate.contains(u"a1"_s); }, 5000));

    // Cancelling completes the waiting signals without running their work, while a1 keeps running.
    scheduler.cancelTab(u"a"_s);
    syncWait(std::move(waiting1), 1s);
    syncWait(std::move(waiting2), 1s);
    EXPECT_FALSE(running.isReady()) << "the running chunk is not interrupted";

    journal->gates[u"a1"_s].complete();
    syncWait(std::move(running), 5s);
    // Only a1 finished. a2 and a3 were never started.
    EXPECT_EQ(journal->finished, QStringList({u"a1"_s}));
}

TEST(ImportScheduler, DestroyingItCompletesTheWaitingCompletionsWithoutRunningTheirWork) {
    auto journal = std::make_shared<Journal>();
    journal->gates.insert(u"a1"_s, Completer<void>());
    Task<void> running;
    Task<void> waiting;
    {
        // The scheduler goes out of scope while a1 is parked at its gate and b1 is still waiting.
        ImportScheduler scheduler;
        running = scheduler.runChunk(u"a"_s, work(journal, u"a1"_s));
        waiting = scheduler.runChunk(u"b"_s, work(journal, u"b1"_s));
    }
    // b1's signal completes on destruction, and a1 still finishes once its gate opens.
    syncWait(std::move(waiting), 1s);
    journal->gates[u"a1"_s].complete();
    syncWait(std::move(running), 5s);
    // b1 was never started.
    EXPECT_EQ(journal->started, QStringList({u"a1"_s}));
}

} // namespace
} // namespace zorvek
