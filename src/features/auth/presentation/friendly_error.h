#pragma once

#include <QString>

namespace zorvek {

struct AsyncError;

// The banner text of a failed sign-in or reset: the failure's sentence without the "Exception: "
// that a failure's text form may start with, or the generic sentence when there is no failure
// to tell about.
QString friendlyError(const AsyncError* error);
QString friendlyError(const QString& message);

} // namespace zorvek
