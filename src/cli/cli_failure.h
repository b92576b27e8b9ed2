#pragma once

#include <QString>

#include <stdexcept>

namespace zorvek {

// Ends a command: the sentence for standard error and the exit code that goes with it.
class CliFailure : public std::runtime_error {
public:
    CliFailure(int exitCode, const QString& message)
        : std::runtime_error(message.toStdString())
        , m_exitCode(exitCode)
        , m_message(message) {}

    int exitCode() const noexcept { return m_exitCode; }
    const QString& message() const noexcept { return m_message; }

private:
    int m_exitCode;
    QString m_message;
};

} // namespace zorvek
