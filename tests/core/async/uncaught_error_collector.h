/*
 * Installs a handler with setUncaughtErrorHandler that records each error it receives as a
 * message, and hands the value that call returned back to setUncaughtErrorHandler when destroyed.
 * A standard exception is recorded by its what() text and anything else as "?". Copying is deleted
 * because the installed handler captures this.
 */
#pragma once

#include "core/async/uncaught_error.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvek::test {

// Replaces the uncaught-error handler for one test and keeps the messages it receives.
class UncaughtErrorCollector {
public:
    UncaughtErrorCollector()
        : m_previous(setUncaughtErrorHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                messages.emplace_back(e.what());
            } catch (...) {
                messages.emplace_back("?");
            }
        })) {}
    ~UncaughtErrorCollector() { setUncaughtErrorHandler(m_previous); }
    UncaughtErrorCollector(const UncaughtErrorCollector&) = delete;
    UncaughtErrorCollector& operator=(const UncaughtErrorCollector&) = delete;

    std::vector<std::string> messages;

private:
    // Whatever setUncaughtErrorHandler returned at construction; the destructor installs it again.
    UncaughtErrorHandler m_previous;
};

} // namespace zorvek::test
