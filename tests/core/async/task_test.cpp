/*
 * Tests Task<T>, a coroutine that starts eagerly and runs until its first suspension. Its value or
 * exception goes to the coroutine awaiting it. A finished task can be awaited without suspending,
 * and an lvalue task can be read more than once. Move-only results are moved out. A failure nobody
 * reads goes to the uncaught-error handler, whose default logs a critical message on the
 * "zorvek.async" category. A second awaiter or an empty task throws logic_error. A task dropped
 * while awaited still delivers its result. Long runs of immediately ready awaits finish without
 * exhausting the stack.
 */
#include "core/async/async_log.h"
#include "core/async/completer.h"
#include "core/async/sync_wait.h"
#include "core/async/task.h"
#include "core/async/timer_awaiter.h"
#include "core/async/uncaught_error.h"
#include "uncaught_error_collector.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvek {
namespace {

using test::UncaughtErrorCollector;
using namespace std::chrono_literals;

Task<int> readyValue(int value) {
    co_return value;
}

Task<void> readyVoid() {
    co_return;
}

Task<int> valueAfterYield(int value) {
    co_await yieldToEventLoop();
    co_return value;
}

// The throw happens before any suspension, so the returned task is already finished and holds the
// exception.
Task<int> failBeforeSuspending(std::string message) {
    if (!message.empty())
        throw std::runtime_error(message);
    co_return 0;
}

Task<int> failAfterSuspending(std::string message) {
    co_await yieldToEventLoop();
    // The exception is stored only after the event loop resumes the coroutine.
    throw std::runtime_error(message);
}

Task<void> failVoidAfterSuspending(std::string message) {
    co_await yieldToEventLoop();
    throw std::runtime_error(message);
}

// Each case supplies a factory, so a fresh task is started inside the try block where its
// exception can be caught.
Task<std::string> errorMessageOf(std::function<Task<int>()> start) {
    try {
        co_await start();
    } catch (const std::exception& e) {
        co_return e.what();
    }
    co_return "no exception";
}

void flushEvents() {
    // Two rounds: a resumption may post one more.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

TEST(Task, StartsEagerlyAndRunsUntilItsFirstSuspension) {
    std::vector<std::string> events;
    auto work = [&events]() -> Task<void> {
        events.emplace_back("x starts");
        co_await yieldToEventLoop();
        events.emplace_back("x resumes");
    };

    events.emplace_back("before");
    Task<void> task = work();
    events.emplace_back("caller continues");
    // work is parked at its yield, so the caller ran on before it finished.
    EXPECT_FALSE(task.isReady());
    syncWait(std::move(task), 5s);

    EXPECT_EQ(events,
              (std::vector<std::string>{"before", "x starts", "caller continues", "x resumes"}));
}

TEST(Task, ExceptionsReachTheAwaiterBeforeAndAfterSuspension) {
    struct Case {
        const char* name;
        std::function<Task<int>()> start;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"before the first wait", [] { return failBeforeSuspending("early"); }, "early"},
        {"after a wait", [] { return failAfterSuspending("late"); }, "late"},
        {"through a chain of awaiters",
         [] { return []() -> Task<int> { co_return co_await failAfterSuspending("deep") + 1; }(); },
         "deep"},
    };
    UncaughtErrorCollector uncaught;
    for (const Case& c : cases)
        EXPECT_EQ(syncWait(errorMessageOf(c.start), 5s), c.expected) << c.name;
    // A Task<void> failure is rethrown by syncWait itself.
    EXPECT_THROW(syncWait(failVoidAfterSuspending("void"), 5s), std::runtime_error);
    flushEvents();
    // The events are flushed first, so any extra report would already have arrived.
    EXPECT_TRUE(uncaught.messages.empty()) << "awaited failures must not be reported again";
}

TEST(Task, FinishedTaskGivesItsResultWithoutSuspending) {
    UncaughtErrorCollector uncaught;
    Task<int> value = readyValue(7);
    Task<void> nothing = readyVoid();
    Task<int> failed = failBeforeSuspending("already failed");
    ASSERT_TRUE(value.isReady());
    ASSERT_TRUE(nothing.isReady());
    ASSERT_TRUE(failed.isReady());

    std::vector<int> seen;
    std::string error;
    auto reader = [&]() -> Task<void> {
        seen.push_back(co_await value);
        seen.push_back(co_await value); // an lvalue task may be read again
        co_await nothing;
        try {
            co_await failed;
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    };
    Task<void> readerTask = reader();

    // Every await hit a finished task, so reader completed within the call that created it.
    EXPECT_TRUE(readerTask.isReady()) << "awaiting finished tasks must not suspend";
    EXPECT_EQ(seen, (std::vector<int>{7, 7}));
    EXPECT_EQ(error, "already failed");
    // Replacing failed destroys it; because its exception was read, nothing is reported.
    failed = Task<int>{};
    EXPECT_TRUE(uncaught.messages.empty()) << "a failure that was read is not uncaught";
}

TEST(Task, MovesMoveOnlyValuesOut) {
    auto make = []() -> Task<std::unique_ptr<int>> {
        co_await yieldToEventLoop();
        co_return std::make_unique<int>(42);
    };
    auto consume = [&make]() -> Task<int> {
        // The unique_ptr is moved out of the temporary task's result.
        std::unique_ptr<int> owned = co_await make();
        co_return *owned;
    };
    EXPECT_EQ(syncWait(consume(), 5s), 42);
}

TEST(Task, FailureNobodyAwaitsReachesTheHandlerAndTheProgramRunsOn) {
    UncaughtErrorCollector uncaught;

    // The temporary task is destroyed at the end of the statement while suspended. The coroutine
    // still resumes and fails, and that failure is reported.
    failAfterSuspending("detached and failed later");        // dropped while running
    failBeforeSuspending("failed before anyone could wait"); // dropped finished
    {
        Task<int> kept = failAfterSuspending("kept until finished, never read");
        // Each syncWait runs the event loop, which lets kept's queued resumption run so that kept
        // finishes with its failure.
        syncWait(valueAfterYield(0), 5s);
        syncWait(valueAfterYield(0), 5s);
        ASSERT_TRUE(kept.isReady());
    }
    Task<void> explicitDetach = failVoidAfterSuspending("detached explicitly");
    // detach gives up ownership, which leaves the handle invalid, and the failure is reported
    // later.
    explicitDetach.detach();
    EXPECT_FALSE(explicitDetach.isValid());

    // The event loop and other tasks carry on after the failures.
    EXPECT_EQ(syncWait(valueAfterYield(5), 5s), 5);
    flushEvents();

    std::vector<std::string> expected = {"failed before anyone could wait",
                                         "detached and failed later",
                                         "kept until finished, never read", "detached explicitly"};
    // The order of reports is not fixed, so both lists are sorted before comparing.
    std::sort(expected.begin(), expected.end());
    std::sort(uncaught.messages.begin(), uncaught.messages.end());
    EXPECT_EQ(uncaught.messages, expected);
}

// Captures critical messages from the "zorvek.async" category. The members are static because a
// QtMessageHandler is a plain function pointer and cannot carry state.
struct CapturedLog {
    static inline std::vector<QString> criticals;
    static inline QtMessageHandler previous = nullptr;

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtCriticalMsg && QByteArray(context.category) == "zorvek.async")
            criticals.push_back(text);
    }
};

TEST(Task, DefaultHandlerLogsCriticalOnTheAsyncCategory) {
    // An empty handler selects the default, and the previous handler is kept so it can be restored
    // afterwards.
    const UncaughtErrorHandler previousHandler = setUncaughtErrorHandler({}); // the default
    CapturedLog::criticals.clear();
    CapturedLog::previous = qInstallMessageHandler(&CapturedLog::handler);

    failAfterSuspending("disk full while saving");
    EXPECT_EQ(syncWait(valueAfterYield(1), 5s), 1);
    flushEvents();

    // Both handlers are restored before the assertions, because a failing ASSERT returns from the
    // test early.
    qInstallMessageHandler(CapturedLog::previous);
    setUncaughtErrorHandler(previousHandler);
    ASSERT_EQ(CapturedLog::criticals.size(), 1u);
    EXPECT_TRUE(CapturedLog::criticals.front().contains(QStringLiteral("disk full while saving")));
}

TEST(Task, MisuseIsReportedNotUndefined) {
    // Two coroutines waiting on one running task: the second learns it at once.
    Task<int> shared = valueAfterYield(3);
    auto awaitShared = [&shared]() -> Task<int> { co_return co_await shared; };
    Task<int> first = awaitShared();
    Task<int> second = awaitShared();
    // second threw at its co_await while first was already waiting, so it finished at once with
    // logic_error.
    ASSERT_TRUE(second.isReady());
    EXPECT_THROW(syncWait(std::move(second)), std::logic_error);
    EXPECT_EQ(syncWait(std::move(first), 5s), 3);

    Task<int> empty;
    // Awaiting a default-constructed Task throws logic_error inside the coroutine.
    auto awaitEmpty = [&empty]() -> Task<int> { co_return co_await empty; };
    EXPECT_THROW(syncWait(awaitEmpty()), std::logic_error);
}

TEST(Task, TaskDroppedWhileAnotherCoroutineAwaitsItStillDeliversAndIsFreed) {
    // The owner of a task throws it away while a coroutine is waiting on it by reference.
    Completer<int> gate;
    auto holder = std::make_unique<Task<int>>(gate.future());
    // The await goes through a reference to *holder, which is destroyed while awaitHeld is
    // suspended.
    auto awaitHeld = [&holder]() -> Task<int> { co_return co_await *holder + 1; };
    Task<int> waiting = awaitHeld();
    holder.reset();
    gate.complete(9);
    EXPECT_EQ(syncWait(std::move(waiting), 5s), 10);
}

TEST(Task, LongRunsOfImmediateAwaitsDoNotGrowTheStack) {
    constexpr int count = 100000;
    Completer<int> done;
    done.complete(1);
    auto loop = [&done]() -> Task<long> {
        co_await yieldToEventLoop(); // from here on the loop runs under the event loop
        long sum = 0;
        for (int i = 0; i < count; ++i) {
            // Each iteration makes three awaits that are ready at once, but only two add 1, so the
            // sum is 2 × 100000.
            sum += co_await readyValue(1);
            sum += co_await done.wait();
            co_await readyVoid();
        }
        co_return sum;
    };
    EXPECT_EQ(syncWait(loop(), 60s), 2L * count);
}

} // namespace
} // namespace zorvek
