#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace zorvek {

// The photos a user has selected, by path, in the order they were selected: a delete removes
// them in that order. A path is held at most once.
class PhotoSelection {
public:
    bool isEmpty() const { return m_order.isEmpty(); }
    int size() const { return static_cast<int>(m_order.size()); }
    bool contains(const QString& path) const { return m_members.contains(path); }
    const QStringList& paths() const { return m_order; }

    // Each returns whether the selection changed.
    bool add(const QString& path);
    bool remove(const QString& path);
    // Adds the paths not yet selected, in the given order.
    bool addAll(const QStringList& paths);
    bool clear();
    // Drops the paths that are among `gone` (photos that left the list).
    bool removeAll(const QSet<QString>& gone);

private:
    QStringList m_order;
    QSet<QString> m_members;
};

} // namespace zorvek
