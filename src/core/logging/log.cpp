/*
 * Maps each log name to one Qt logging category kept for the life of the process, and sends lines
 * through QMessageLogger so they reach whatever Qt message handler is installed. A Log holds only
 * a pointer into the registry, which is why copies are cheap. warning and severe go through write,
 * which picks the Qt message type from the level and joins the error and stack onto the message.
 */
#include "core/logging/log.h"

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QMutex>

#include <memory>

namespace zorvek {

namespace {

// A QLoggingCategory keeps the pointer to its name, so each entry owns the name's bytes next to
// the category and never moves.
struct CategoryEntry {
    // name is declared before category, so it is built first and its constData() is already valid
    // when the category stores it.
    explicit CategoryEntry(QByteArray categoryName)
        : name(std::move(categoryName))
        , category(name.constData()) {}
    const QByteArray name;
    QLoggingCategory category;
};

class CategoryRegistry {
public:
    // The mutex covers both lookup and insert, so two threads asking for a new name get the same
    // category.
    const QLoggingCategory& categoryFor(QStringView logName) {
        QMutexLocker locker(&m_mutex);
        const QString key = logName.toString();
        auto found = m_entries.constFind(key);
        if (found == m_entries.cend()) {
            // The entry sits behind a shared_ptr, so rehashing the QHash moves only the pointer.
            // The category's address stays stable for every Log that holds it.
            auto entry = std::make_shared<CategoryEntry>("zorvek." + key.toUtf8());
            found = m_entries.insert(key, std::move(entry));
        }
        return found.value()->category;
    }

private:
    QMutex m_mutex;
    QHash<QString, std::shared_ptr<CategoryEntry>> m_entries;
};

CategoryRegistry& registry() {
    // Never destroyed: categories must outlive every thread that may still log at exit.
    static CategoryRegistry* const instance = new CategoryRegistry;
    return *instance;
}

QString compose(const QString& message, const QString& error, const QString& stack) {
    QString text = message;
    if (!error.isEmpty())
        text += u'\n' + error;
    if (!stack.isEmpty())
        text += u'\n' + stack;
    return text;
}

void emitLine(const QLoggingCategory& category, QtMsgType type, const QString& text) {
    // Checked first, so a line filtered out by logging rules never reaches the handler.
    if (!category.isEnabled(type))
        return;
    // The category name given here arrives as context.category in the handler, which strips the
    // "zorvek." prefix for display.
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    switch (type) {
    case QtCriticalMsg:
        logger.critical(category).noquote() << text;
        break;
    case QtWarningMsg:
        logger.warning(category).noquote() << text;
        break;
    default:
        logger.info(category).noquote() << text;
        break;
    }
}

} // namespace

Log::Log(QStringView name)
    : m_category(&registry().categoryFor(name)) {}

void Log::info(const QString& message) const {
    emitLine(*m_category, QtInfoMsg, message);
}

void Log::warning(const QString& message, const QString& error, const QString& stack) const {
    write(LogLevel::warning, message, error, stack);
}

void Log::severe(const QString& message, const QString& error, const QString& stack) const {
    write(LogLevel::severe, message, error, stack);
}

void Log::write(int level, const QString& message, const QString& error,
                const QString& stack) const {
    // Example: level 950 is below severe (1000) but at least warning (900), so it goes out as a Qt
    // warning. Level 850 becomes info.
    const QtMsgType type = level >= LogLevel::severe    ? QtCriticalMsg
                           : level >= LogLevel::warning ? QtWarningMsg
                                                        : QtInfoMsg;
    emitLine(*m_category, type, compose(message, error, stack));
}

const QLoggingCategory& consoleCategory() {
    // Kept apart from the registry so that a log named "console" stays an ordinary named log.
    static const QLoggingCategory* const category = new QLoggingCategory("zorvek.console");
    return *category;
}

void consoleLine(const QString& line) {
    emitLine(consoleCategory(), QtInfoMsg, line);
}

} // namespace zorvek
