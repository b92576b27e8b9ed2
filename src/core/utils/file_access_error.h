#pragma once

#include <QString>

#include <stdexcept>

namespace zorvek {

// A file that could not be read, written or deleted, with the file system's own reason
// ("No such file or directory", "Permission denied", ...).
class FileAccessError : public std::runtime_error {
public:
    FileAccessError(const QString& action, const QString& path, const QString& reason)
        : std::runtime_error(
              QStringLiteral("Cannot %1 \"%2\": %3").arg(action, path, reason).toStdString())
        , m_path(path)
        , m_reason(reason) {}

    const QString& path() const noexcept { return m_path; }
    const QString& reason() const noexcept { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

} // namespace zorvek
