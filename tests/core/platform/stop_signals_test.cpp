#include "core/platform/stop_signals.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>

namespace zorvek {
namespace {

// Each polite stop request arrives once, on the event loop; once the object is gone the
// signal's previous handling is back.
TEST(StopSignalsTest, TerminateAndInterruptArriveOnTheEventLoop) {
    for (const int signal : {SIGTERM, SIGINT}) {
        StopSignals stopSignals;
        QSignalSpy stopped(&stopSignals, &StopSignals::stopRequested);
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_EQ(stopped.count(), 0) << "emitted from the handler, not from the event loop";
        EXPECT_TRUE(stopped.wait(5000)) << signal;
        EXPECT_EQ(stopped.count(), 1);
    }
    const auto restored = std::signal(SIGTERM, SIG_DFL);
    EXPECT_NE(restored, SIG_ERR);
    EXPECT_TRUE(restored == SIG_DFL || restored == SIG_IGN);
}

} // namespace
} // namespace zorvek
