#pragma once

#include <QStringList>

#include <stdexcept>
#include <string>

namespace zorvek {

// A write record refused by the integrity check before any SQL ran. fields() names the offending
// fields by their record names ("tabId", "createdAt", ...); what() says what is wrong with each.
class InvalidDataError : public std::runtime_error {
public:
    InvalidDataError(const std::string& message, QStringList fields)
        : std::runtime_error(message)
        , m_fields(std::move(fields)) {}

    const QStringList& fields() const noexcept { return m_fields; }

private:
    QStringList m_fields;
};

} // namespace zorvek
