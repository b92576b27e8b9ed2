#pragma once

#include <QLoggingCategory>

namespace zorvek {

// Everything the OS layer has to say (repaired key file permissions, a preferences file set aside)
// goes to this category so it can be enabled or silenced on its own.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

} // namespace zorvek
