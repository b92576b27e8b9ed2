#pragma once

#include <QList>

namespace zorvek {

// How many leading items of `before` and `after` have the same key. A list model that replaces
// its items keeps those rows (telling dataChanged where an item differs) and replaces only the
// rows after them, so a view keeps what it shows of the unchanged head.
template <typename T, typename KeyOf>
qsizetype commonKeyPrefix(const QList<T>& before, const QList<T>& after, KeyOf keyOf) {
    const qsizetype limit = std::min(before.size(), after.size());
    qsizetype count = 0;
    while (count < limit && keyOf(before.at(count)) == keyOf(after.at(count)))
        ++count;
    return count;
}

} // namespace zorvek
