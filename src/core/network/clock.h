#pragma once

#include <QDateTime>

#include <functional>

namespace zorvek {

// The local wall clock, passed in where expiry decisions are made so that tests can set the time.
using Clock = std::function<QDateTime()>;

inline Clock systemClock() {
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace zorvek
