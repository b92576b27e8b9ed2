#pragma once

#include <QLoggingCategory>

namespace zorvek {

// "zorvek.async": failures of coroutines nobody awaits, and coroutines that can never resume.
Q_DECLARE_LOGGING_CATEGORY(lcAsync)

} // namespace zorvek
