#pragma once

#include <QString>

#include <stdexcept>

namespace zorvek {

// A failure that carries only a sentence. Its text form, what(), is "Exception: " followed by the
// sentence; that is what a failed photo's record keeps and what the screens strip before showing.
class GeneralError : public std::runtime_error {
public:
    explicit GeneralError(const QString& message)
        : std::runtime_error(QStringLiteral("Exception: %1").arg(message).toStdString())
        , m_message(message) {}

    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// The text form of any failure: its what(), or a fixed sentence for something that is not a
// std::exception.
inline QString errorTextForm(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Exception: Unknown error");
}

} // namespace zorvek
