#pragma once

#include <QString>

#include <exception>

namespace zorvek {

// The failure an asynchronous value ended in: the exception, for code that tells failures apart,
// and its text, the one sentence a screen shows.
struct AsyncError {
    std::exception_ptr exception;
    QString message;

    // The message is the exception's what(); an exception that is not a std::exception gets a
    // generic sentence rather than an empty banner.
    static AsyncError from(std::exception_ptr exception) {
        QString message = QStringLiteral("Something went wrong. Please try again.");
        try {
            if (exception)
                std::rethrow_exception(exception);
        } catch (const std::exception& error) {
            message = QString::fromUtf8(error.what());
        } catch (...) {
        }
        return AsyncError{.exception = std::move(exception), .message = std::move(message)};
    }

    bool operator==(const AsyncError&) const = default;
};

} // namespace zorvek
