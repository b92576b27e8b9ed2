/*
 * Holds the strip's rows and turns each snapshot into fine-grained model changes. apply first
 * drops rows whose tab id is gone, then walks the snapshot in order, placing each row at its index
 * by update, move or insert. Rows before the current index are already final, so searches start
 * there. computeDot is the shared rule for a tab's dot.
 */
#include "features/dashboard/presentation/tab_list_model.h"

#include <QSet>

namespace zorvek {

TabListModel::TabListModel(QObject* parent)
    : QAbstractListModel(parent) {}

TabListModel::~TabListModel() = default;

TabListModel::Dot TabListModel::computeDot(bool isWatching, const QList<UploadTask>& tasks) {
    if (!isWatching)
        return Dot::None;
    bool uploading = false;
    for (const UploadTask& task : tasks) {
        // Returns on the first failed task, so one failure outweighs any number of uploading
        // tasks.
        if (task.status == UploadStatus::failed)
            return Dot::Error;
        uploading = uploading || task.status == UploadStatus::uploading;
    }
    return uploading ? Dot::Uploading : Dot::Idle;
}

void TabListModel::apply(const QList<Row>& next) {
    const int before = count();
    // Removing first leaves only kept rows, so each later search from `at` onward either finds the
    // row or proves it new.
    removeMissing(next);
    for (qsizetype i = 0; i < next.size(); ++i)
        placeRow(i, next[i]);
    if (count() != before)
        emit countChanged();
}

void TabListModel::removeMissing(const QList<Row>& next) {
    QSet<QString> kept;
    for (const Row& row : next)
        kept.insert(row.tabId);
    // Walks backward so that removing a row does not shift the indices still to be checked.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (kept.contains(m_rows[i].tabId))
            continue;
        beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
        m_rows.removeAt(i);
        endRemoveRows();
    }
}

// Puts `row` at `at`: updates it in place, moves it up from further down, or inserts it.
void TabListModel::placeRow(qsizetype at, const Row& row) {
    const qsizetype found = indexOf(row.tabId, at);
    if (found < 0) {
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
        m_rows.insert(at, row);
        endInsertRows();
        return;
    }
    // Example: rows A B C and snapshot C A B; at 0, C is found at 2 and moved to 0, after which A
    // and B are already in place.
    if (found != at) {
        beginMoveRows({}, static_cast<int>(found), static_cast<int>(found), {},
                      static_cast<int>(at));
        m_rows.move(found, at);
        endMoveRows();
    }
    // Only roles whose values differ are announced, and an unchanged row emits nothing.
    const QList<int> roles = changedRoles(m_rows[at], row);
    if (roles.isEmpty())
        return;
    m_rows[at] = row;
    const QModelIndex changed = index(static_cast<int>(at));
    emit dataChanged(changed, changed, roles);
}

qsizetype TabListModel::indexOf(const QString& tabId, qsizetype from) const {
    for (qsizetype i = from; i < m_rows.size(); ++i)
        if (m_rows[i].tabId == tabId)
            return i;
    return -1;
}

QList<int> TabListModel::changedRoles(const Row& before, const Row& after) {
    QList<int> roles;
    if (before.label != after.label)
        roles << LabelRole;
    if (before.dot != after.dot)
        roles << DotRole;
    if (before.active != after.active)
        roles << ActiveRole;
    return roles;
}

int TabListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so any valid parent has zero rows.
    return parent.isValid() ? 0 : count();
}

QVariant TabListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case TabIdRole:
        return row.tabId;
    case LabelRole:
    case Qt::DisplayRole:
        return row.label;
    case DotRole:
        return static_cast<int>(row.dot);
    case ActiveRole:
        return row.active;
    default:
        return {};
    }
}

QHash<int, QByteArray> TabListModel::roleNames() const {
    return {{TabIdRole, "tabId"}, {LabelRole, "label"}, {DotRole, "dot"}, {ActiveRole, "active"}};
}

} // namespace zorvek
