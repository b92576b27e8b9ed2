#include "core/platform/stop_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace zorvek {

namespace {

// A signal handler may only write to a pipe; the notifier reads it on the event loop.
int wakeFds[2] = {-1, -1};
struct sigaction previousTerminate {};
struct sigaction previousInterrupt {};

extern "C" void wakeOnSignal(int) {
    const char byte = 1;
    // A full pipe already holds a wake-up, so a failed write loses nothing.
    [[maybe_unused]] const auto written = ::write(wakeFds[1], &byte, 1);
}

void drain(int fd) {
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

StopSignals::StopSignals(QObject* parent)
    : QObject(parent) {
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        drain(wakeFds[0]);
        emit stopRequested();
    });
    struct sigaction action {};
    action.sa_handler = wakeOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerminate);
    sigaction(SIGINT, &action, &previousInterrupt);
}

StopSignals::~StopSignals() {
    if (wakeFds[0] < 0)
        return;
    sigaction(SIGTERM, &previousTerminate, nullptr);
    sigaction(SIGINT, &previousInterrupt, nullptr);
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

} // namespace zorvek
