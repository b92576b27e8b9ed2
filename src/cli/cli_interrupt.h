#pragma once

#include <csignal>

namespace zorvek {

// Turns SIGINT and SIGTERM into a count that a waiting command looks at between its steps,
// instead of killing the process in the middle of a store write. While an object of this class
// lives the handlers are in place; the ones before come back when it goes. One at a time.
class CliInterrupt {
public:
    CliInterrupt();
    ~CliInterrupt();
    CliInterrupt(const CliInterrupt&) = delete;
    CliInterrupt& operator=(const CliInterrupt&) = delete;

    // How many interrupts arrived since the handlers were installed.
    int count() const noexcept;
    bool requested() const noexcept { return count() > 0; }
    // Puts the handlers from before back now (at once, not when the object goes): a second
    // interrupt then ends the process as it would have without this object.
    void release() noexcept;

private:
    using Handler = void (*)(int);
    Handler m_previousInterrupt;
    Handler m_previousTerminate;
    bool m_installed = true;
};

} // namespace zorvek
