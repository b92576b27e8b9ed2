/*
 * Installs countInterrupt for SIGINT and SIGTERM, keeping the handlers it replaced so release can
 * restore them. The count lives in one file-level variable that the constructor resets, so two
 * live objects would share it.
 */
#include "cli/cli_interrupt.h"

namespace zorvek {

namespace {

// Only a lock-free sig_atomic_t may be touched from a signal handler.
volatile std::sig_atomic_t interrupts = 0;

void countInterrupt(int) {
    // Capped at 1000 so the counter cannot overflow.
    if (interrupts < 1000)
        interrupts = interrupts + 1;
}

} // namespace

CliInterrupt::CliInterrupt() {
    interrupts = 0;
    m_previousInterrupt = std::signal(SIGINT, &countInterrupt);
    m_previousTerminate = std::signal(SIGTERM, &countInterrupt);
}

CliInterrupt::~CliInterrupt() {
    release();
}

void CliInterrupt::release() noexcept {
    if (!m_installed)
        return;
    m_installed = false;
    std::signal(SIGINT, m_previousInterrupt == SIG_ERR ? SIG_DFL : m_previousInterrupt);
    std::signal(SIGTERM, m_previousTerminate == SIG_ERR ? SIG_DFL : m_previousTerminate);
}

int CliInterrupt::count() const noexcept {
    return static_cast<int>(interrupts);
}

} // namespace zorvek
