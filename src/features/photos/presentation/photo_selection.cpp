/*
 * Holds a selection as an ordered list, for the order of selecting, and a set, for fast
 * membership; every method changes both so they hold the same paths, and each reports whether
 * anything changed.
 */
#include "features/photos/presentation/photo_selection.h"

namespace zorvek {

bool PhotoSelection::add(const QString& path) {
    if (m_members.contains(path))
        return false;
    m_members.insert(path);
    m_order.append(path);
    return true;
}

bool PhotoSelection::remove(const QString& path) {
    if (!m_members.remove(path))
        return false;
    m_order.removeOne(path);
    return true;
}

bool PhotoSelection::addAll(const QStringList& paths) {
    bool changed = false;
    // add runs before the ||, so every path is tried even after a change.
    for (const QString& path : paths)
        changed = add(path) || changed;
    return changed;
}

bool PhotoSelection::clear() {
    if (m_order.isEmpty())
        return false;
    m_order.clear();
    m_members.clear();
    return true;
}

bool PhotoSelection::removeAll(const QSet<QString>& gone) {
    if (m_order.isEmpty() || gone.isEmpty())
        return false;
    const qsizetype before = m_order.size();
    m_order.removeIf([&](const QString& path) { return gone.contains(path); });
    if (m_order.size() == before)
        return false;
    // The set is rebuilt from what remains of the order.
    m_members = QSet<QString>(m_order.cbegin(), m_order.cend());
    return true;
}

} // namespace zorvek
