#pragma once

#include <QString>

#include <stdexcept>

namespace zorvek {

// A photo in a format the upload cannot take (HEIC, HEIF); the message is the sentence shown to
// the user.
class UnsupportedImageFormatException : public std::runtime_error {
public:
    explicit UnsupportedImageFormatException(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}

    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace zorvek
