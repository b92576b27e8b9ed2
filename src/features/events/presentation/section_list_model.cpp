/*
 * Backs a QML list of one album's sections through three roles: id, name and whether the row is
 * selected. setSections works out how many leading sections keep their ids, removes every row
 * after that head, updates rows in the head whose summary differs, and then inserts the new tail,
 * so views see removes, dataChanged and inserts rather than a reset. The selected id is stored
 * apart from the rows, and changing it updates only the rows that carry the old or the new id.
 */
#include "features/events/presentation/section_list_model.h"

#include "features/events/presentation/keyed_rows.h"

#include <algorithm>
#include <utility>

namespace zorvek {

SectionListModel::SectionListModel(QObject* parent)
    : QAbstractListModel(parent) {}

int SectionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_sections.size());
}

QVariant SectionListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SectionSummary& section = m_sections.at(index.row());
    switch (role) {
    case SectionIdRole:
        return section.id;
    case NameRole:
    case Qt::DisplayRole:
        return section.name;
    case SelectedRole:
        // An empty selected id marks no row at all, even a section whose own id is empty.
        return !m_selectedId.isEmpty() && section.id == m_selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> SectionListModel::roleNames() const {
    return {{SectionIdRole, "sectionId"}, {NameRole, "name"}, {SelectedRole, "selected"}};
}

void SectionListModel::setSections(const QList<SectionSummary>& sections) {
    // Example: ids [a, b, c] becoming [a, b, d, e] keep 2 rows; row 2 is removed, rows 0 and 1 are
    // compared, and rows 2 and 3 are inserted from the new list.
    const int kept = static_cast<int>(
        commonKeyPrefix(m_sections, sections, [](const SectionSummary& s) { return s.id; }));
    if (kept < m_sections.size()) {
        beginRemoveRows({}, kept, static_cast<int>(m_sections.size()) - 1);
        m_sections.resize(kept);
        endRemoveRows();
    }
    // After the removal m_sections holds exactly `kept` rows. Their ids match the new list's, so a
    // difference is reported as a NameRole change.
    for (int row = 0; row < kept; ++row) {
        if (m_sections.at(row) != sections.at(row)) {
            m_sections[row] = sections.at(row);
            emit dataChanged(index(row), index(row), {NameRole});
        }
    }
    if (kept < sections.size()) {
        beginInsertRows({}, kept, static_cast<int>(sections.size()) - 1);
        m_sections.append(sections.mid(kept));
        endInsertRows();
    }
}

void SectionListModel::setSelectedSectionId(const QString& sectionId) {
    if (sectionId == m_selectedId)
        return;
    // Both the row that loses the check mark and the row that gains it are told; a row whose id
    // matches neither is left alone.
    const QString previous = std::exchange(m_selectedId, sectionId);
    for (int row = 0; row < rowCount(); ++row) {
        const QString& id = m_sections.at(row).id;
        if (id == previous || id == sectionId)
            emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

bool SectionListModel::hasSelected() const {
    if (m_selectedId.isEmpty())
        return false;
    return std::ranges::any_of(m_sections,
                               [&](const SectionSummary& s) { return s.id == m_selectedId; });
}

} // namespace zorvek
