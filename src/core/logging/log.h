#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringView>

namespace zorvek {

// Levels of a named log line. Anything from `severe` up goes out as a Qt critical message,
// anything from `warning` up as a Qt warning, the rest as info.
struct LogLevel {
    static constexpr int severe = 1000; // a failed request, task or upload
    static constexpr int warning = 900; // a fall-back, a lost folder
    static constexpr int info = 800;    // everything else
};

// A named log: one per component ("ApiService", "WatcherController", ...). Each name maps to
// the Qt logging category "zorvek.<name>", created once for the life of the process, so lines
// can be filtered with QT_LOGGING_RULES and are formatted by the handler of installLogging().
// Cheap to copy; safe to use from any thread.
class Log {
public:
    explicit Log(QStringView name);

    const QLoggingCategory& category() const { return *m_category; }

    void info(const QString& message) const;
    void warning(const QString& message, const QString& error = {},
                 const QString& stack = {}) const;
    void severe(const QString& message, const QString& error = {}, const QString& stack = {}) const;
    // The error and the stack, when given, follow the message on lines of their own.
    void write(int level, const QString& message, const QString& error = {},
               const QString& stack = {}) const;

private:
    const QLoggingCategory* m_category;
};

// Writes a plain console line such as "[AuthRepository.signIn] Signing in with email": it goes
// to the same sinks as named logs, as written, without a category name.
void consoleLine(const QString& line);

// The category of consoleLine(), "zorvek.console".
const QLoggingCategory& consoleCategory();

} // namespace zorvek
