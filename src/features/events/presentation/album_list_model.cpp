/*
 * Keeps a list of albums and, beside it, one child section model per row, always the same length
 * and in the same order. Rows are only ever added at the end and only ever removed from some row
 * to the end. replace keeps the rows whose album ids match the head of the new list and updates
 * the changed ones in place, so views keep those delegates. The selected section id is stored here
 * so that child models made later start with the same selection as the existing ones.
 */
#include "features/events/presentation/album_list_model.h"

#include "features/events/presentation/keyed_rows.h"
#include "features/events/presentation/section_list_model.h"

namespace zorvek {

namespace {

// The key passed to commonKeyPrefix, so rows are matched by album id alone.
QString albumId(const EventSectionModel& album) {
    return album.id;
}

} // namespace

AlbumListModel::AlbumListModel(QObject* parent)
    : QAbstractListModel(parent) {}

AlbumListModel::~AlbumListModel() = default;

int AlbumListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant AlbumListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that have a parent or belong to another model, which keeps the at() calls
    // below in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EventSectionModel& album = m_albums.at(index.row());
    switch (role) {
    case AlbumIdRole:
        return album.id;
    case NameRole:
    case Qt::DisplayRole:
        return album.name;
    case ExpandedRole:
        return m_expanded.contains(album.id);
    case HasSelectedSectionRole:
        // The row's child model tracks the selected id itself, so the flag is read from it rather
        // than stored here.
        return m_sections.at(index.row())->hasSelected();
    case SectionsRole:
        // Handed to the view as a plain QObject pointer; this model still owns it.
        return QVariant::fromValue(static_cast<QObject*>(m_sections.at(index.row())));
    default:
        return {};
    }
}

QHash<int, QByteArray> AlbumListModel::roleNames() const {
    return {{AlbumIdRole, "albumId"},
            {NameRole, "name"},
            {ExpandedRole, "expanded"},
            {HasSelectedSectionRole, "hasSelectedSection"},
            {SectionsRole, "sections"}};
}

const EventSectionModel* AlbumListModel::find(const QString& id) const {
    for (const EventSectionModel& album : m_albums) {
        if (album.id == id)
            return &album;
    }
    return nullptr;
}

void AlbumListModel::append(const QList<EventSectionModel>& albums) {
    if (albums.isEmpty())
        return;
    // The range is inclusive: appending 2 albums to 3 rows inserts rows 3 to 4, hence the -1.
    beginInsertRows({}, count(), count() + static_cast<int>(albums.size()) - 1);
    for (const EventSectionModel& album : albums) {
        m_albums.append(album);
        m_sections.append(makeSections(album));
    }
    endInsertRows();
    emit countChanged();
}

void AlbumListModel::replace(const QList<EventSectionModel>& albums) {
    // kept is the length of the leading run with equal ids. Old A,B,C and new A,B,D,E give kept 2:
    // C is removed, A and B are updated if they differ, then D and E are appended.
    const int kept = static_cast<int>(commonKeyPrefix(m_albums, albums, albumId));
    removeTail(kept);
    for (int row = 0; row < kept; ++row) {
        if (m_albums.at(row) == albums.at(row))
            continue;
        // Read before setSections, so a selected section that moved into or out of this album is
        // reported.
        const bool hadSelected = m_sections.at(row)->hasSelected();
        m_albums[row] = albums.at(row);
        m_sections.at(row)->setSections(albums.at(row).sections);
        // NameRole is reported for any changed album, even when only its sections differ; the
        // section rows themselves change inside the child model.
        QList<int> roles{NameRole};
        if (hadSelected != m_sections.at(row)->hasSelected())
            roles << HasSelectedSectionRole;
        emit dataChanged(index(row), index(row), roles);
    }
    append(albums.mid(kept));
}

void AlbumListModel::setExpanded(const QSet<QString>& ids) {
    // The old set is used only for comparison: only rows whose expanded flag flips are reported.
    const QSet<QString> previous = std::exchange(m_expanded, ids);
    for (int row = 0; row < count(); ++row) {
        const QString& id = m_albums.at(row).id;
        if (previous.contains(id) != ids.contains(id))
            emit dataChanged(index(row), index(row), {ExpandedRole});
    }
}

void AlbumListModel::setSelectedSectionId(const QString& sectionId) {
    // Stored so that rows made later by makeSections start with this selection.
    m_selectedSectionId = sectionId;
    for (int row = 0; row < count(); ++row) {
        SectionListModel* sections = m_sections.at(row);
        const bool before = sections->hasSelected();
        sections->setSelectedSectionId(sectionId);
        if (before != sections->hasSelected())
            emit dataChanged(index(row), index(row), {HasSelectedSectionRole});
    }
}

SectionListModel* AlbumListModel::makeSections(const EventSectionModel& album) {
    // Parented to this model, so any child still alive is deleted with it.
    auto* sections = new SectionListModel(this);
    sections->setSections(album.sections);
    sections->setSelectedSectionId(m_selectedSectionId);
    return sections;
}

void AlbumListModel::removeTail(int from) {
    // Nothing happens when from is at or past the end, e.g. from 3 with 3 rows.
    if (from >= count())
        return;
    beginRemoveRows({}, from, count() - 1);
    m_albums.resize(from);
    // A delegate may still hold a removed row's sections until it is torn down.
    for (SectionListModel* sections : m_sections.mid(from))
        sections->deleteLater();
    m_sections.resize(from);
    endRemoveRows();
    emit countChanged();
}

} // namespace zorvek
