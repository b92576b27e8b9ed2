/*
 * Turns SQLite library exceptions into DatabaseError with the same message and both result codes,
 * and tests the primary code for a constraint failure.
 */
#include "core/local/database_error.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace zorvek {

bool DatabaseError::isConstraintViolation() const noexcept {
    return m_code == SQLITE_CONSTRAINT;
}

// Exceptions of any other type are not caught here and propagate unchanged.
[[noreturn]] void rethrowAsDatabaseError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SQLite::Exception& sqliteError) {
        throw DatabaseError(sqliteError.what(), sqliteError.getErrorCode(),
                            sqliteError.getExtendedErrorCode());
    }
}

} // namespace zorvek
