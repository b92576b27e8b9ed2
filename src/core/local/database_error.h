#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace zorvek {

// A store operation that failed: SQLite's own error (its message and result codes unchanged), or
// a store that cannot run statements at all (no Documents folder, closed), whose code is 0.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, int code = 0, int extendedCode = 0)
        : std::runtime_error(message)
        , m_code(code)
        , m_extendedCode(extendedCode) {}

    // SQLite's primary and extended result codes (SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_PRIMARYKEY).
    int code() const noexcept { return m_code; }
    int extendedCode() const noexcept { return m_extendedCode; }

    bool isConstraintViolation() const noexcept;

private:
    int m_code;
    int m_extendedCode;
};

// Rethrows `error`, an SQLite library exception turned into a DatabaseError with the same message
// and codes, so that callers outside the store need no SQLite header to tell failures apart.
[[noreturn]] void rethrowAsDatabaseError(std::exception_ptr error);

} // namespace zorvek
