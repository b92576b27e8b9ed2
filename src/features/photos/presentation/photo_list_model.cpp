/*
 * Keeps a flat list of photo rows in step with each new list passed to setPhotos, matching rows by
 * path. setPhotos tries _applyByEnds first and falls back to _applyByKeys. Both make removes,
 * inserts and moves through the begin/end row calls at once, and collect content changes as Change
 * ranges that _emitChanges sends afterwards. Every structural edit sets m_rowIndexStale, and
 * _rowOf rebuilds its path-to-row hash on the next look-up. Selection and size texts are not
 * stored in the rows but read on demand, so selectionChanged and _onSizesRead only signal the rows
 * concerned.
 */
#include "features/photos/presentation/photo_list_model.h"

#include "features/photos/presentation/displayed_photos.h"
#include "features/photos/presentation/photo_selection.h"

#include <QUrl>

namespace zorvek {

PhotoListModel::PhotoListModel(const PhotoSelection& selection, QObject* parent)
    : QAbstractListModel(parent)
    , m_selection(selection) {
    // Sizes read off the UI thread come back here as paths; each shown row among them then gets a
    // SizeTextRole dataChanged.
    connect(&m_sizes, &FileSizeReader::sizesRead, this, &PhotoListModel::_onSizesRead);
}

PhotoListModel::~PhotoListModel() = default;

int PhotoListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PhotoListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const DetectedFile& photo = m_rows[index.row()];
    switch (role) {
    case PathRole:
        return photo.path;
    case Qt::DisplayRole:
    case FileNameRole:
        return photo.fileName;
    case SizeTextRole:
        // Empty text until the reader has a size for this path.
        return m_sizes.sizeText(photo.path).value_or(QString());
    case ThumbnailUrlRole:
        return photo.thumbnailPath ? QUrl::fromLocalFile(*photo.thumbnailPath) : QUrl();
    case StatusRole:
        // The row shows the mapped status text, and _updateRow compares the same mapping, so
        // status changes that map to the same text raise no StatusRole change.
        return photoUploadStatus(photo.status);
    case ProgressRole:
        return photo.uploadProgress;
    case SelectedRole:
        // Read live from the selection: the model does not watch it, so selectionChanged must be
        // called for the rows to repaint.
        return m_selection.contains(photo.path);
    default:
        return {};
    }
}

QHash<int, QByteArray> PhotoListModel::roleNames() const {
    return {{PathRole, "path"},         {FileNameRole, "fileName"},
            {SizeTextRole, "sizeText"}, {ThumbnailUrlRole, "thumbnailUrl"},
            {StatusRole, "status"},     {ProgressRole, "progress"},
            {SelectedRole, "selected"}};
}

QStringList PhotoListModel::paths() const {
    QStringList result;
    result.reserve(m_rows.size());
    for (const DetectedFile& photo : m_rows)
        result.append(photo.path);
    return result;
}

QSet<QString> PhotoListModel::setPhotos(const QList<DetectedFile>& photos) {
    // countChanged is emitted only when the row count differs at the end, not per insert or
    // remove.
    const qsizetype before = m_rows.size();
    QSet<QString> gone;
    QList<Change> changes;
    // _applyByEnds changes nothing when it returns false, so _applyByKeys starts from the old
    // rows.
    if (!_applyByEnds(photos, gone, changes))
        _applyByKeys(photos, gone, changes);
    // Sent after all structural edits; each recorded row was at or above every later insert or
    // move, so its number still holds.
    _emitChanges(changes);
    if (m_rows.size() != before)
        emit countChanged();
    return gone;
}

void PhotoListModel::applyTasks(const QList<UploadTask>& tasks) {
    QList<Change> changes;
    for (const UploadTask& task : tasks) {
        // Tasks whose path has no row are skipped.
        const qsizetype row = _rowOf(task.file.path);
        if (row >= 0)
            _updateRow(row, shownWithTask(m_rows[row], task), changes);
    }
    _emitChanges(changes);
}

bool PhotoListModel::_applyByEnds(const QList<DetectedFile>& photos, QSet<QString>& gone,
                                  QList<Change>& changes) {
    const qsizetype oldCount = m_rows.size();
    const qsizetype newCount = photos.size();
    qsizetype head = 0;
    // head counts the leading rows whose paths match; e.g. old [A,C] and new [A,B,C] give head 1
    // and tail 1, so oldMiddle 0 and newMiddle 1, and B is inserted at row 1.
    while (head < oldCount && head < newCount && m_rows[head].path == photos[head].path)
        ++head;
    qsizetype tail = 0;
    // The bounds keep the tail run from overlapping the head run.
    while (tail < oldCount - head && tail < newCount - head &&
           m_rows[oldCount - 1 - tail].path == photos[newCount - 1 - tail].path)
        ++tail;
    const qsizetype oldMiddle = oldCount - head - tail;
    const qsizetype newMiddle = newCount - head - tail;
    // Both middles non-empty, e.g. old [A,B,C] and new [A,X,C]: this returns before any row was
    // touched.
    if (oldMiddle > 0 && newMiddle > 0)
        return false;
    if (oldMiddle > 0) {
        for (qsizetype row = head; row < head + oldMiddle; ++row)
            gone.insert(m_rows[row].path);
        // The last row argument is inclusive, hence the minus one.
        beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head + oldMiddle - 1));
        m_rows.remove(head, oldMiddle);
        m_rowIndexStale = true;
        endRemoveRows();
    }
    if (newMiddle > 0)
        _insertRows(head, photos.mid(head, newMiddle));
    // Rows of the head and tail runs keep their place but take the new data; after the edits
    // m_rows has newCount rows, so the tail starts at head + newMiddle.
    for (qsizetype row = 0; row < head; ++row)
        _updateRow(row, photos[row], changes);
    for (qsizetype row = head + newMiddle; row < newCount; ++row)
        _updateRow(row, photos[row], changes);
    return true;
}

void PhotoListModel::_applyByKeys(const QList<DetectedFile>& photos, QSet<QString>& gone,
                                  QList<Change>& changes) {
    QSet<QString> keep;
    keep.reserve(photos.size());
    for (const DetectedFile& photo : photos)
        keep.insert(photo.path);
    // Removals come first, so the rows left are a subset of photos and the walk below only inserts
    // and moves.
    gone = _removeRowsNotIn(keep);

    // What is left of the rows is a subset of `photos`; walking both from the top, each place
    // either already holds the right photo, or starts a run of new photos, or needs a photo
    // that sits further down (the watcher keeps its order, so that is rare).
    QSet<QString> present;
    present.reserve(m_rows.size());
    for (const DetectedFile& row : std::as_const(m_rows))
        present.insert(row.path);
    qsizetype i = 0;
    while (i < photos.size()) {
        if (i < m_rows.size() && m_rows[i].path == photos[i].path) {
            _updateRow(i, photos[i], changes);
            ++i;
            continue;
        }
        if (!present.contains(photos[i].path)) {
            // Consecutive new photos are inserted with one beginInsertRows.
            qsizetype end = i + 1;
            while (end < photos.size() && !present.contains(photos[end].path))
                ++end;
            _insertRows(i, photos.mid(i, end - i));
            i = end;
            continue;
        }
        qsizetype from = i + 1;
        // Row i holds another path and this one is present, so it lies below i; paths are unique,
        // so the first match is the one.
        while (m_rows[from].path != photos[i].path)
            ++from;
        _moveRow(from, i);
        _updateRow(i, photos[i], changes);
        ++i;
    }
}

void PhotoListModel::_emitChanges(const QList<Change>& changes) {
    for (const Change& change : changes)
        emit dataChanged(index(static_cast<int>(change.first)),
                         index(static_cast<int>(change.last)), change.roles);
}

void PhotoListModel::selectionChanged(const QStringList& paths) {
    if (m_rows.isEmpty())
        return;
    if (paths.isEmpty()) {
        emit dataChanged(index(0), index(count() - 1), {SelectedRole});
        return;
    }
    for (const QString& path : paths) {
        const qsizetype row = _rowOf(path);
        if (row >= 0)
            emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)),
                             {SelectedRole});
    }
}

QSet<QString> PhotoListModel::_removeRowsNotIn(const QSet<QString>& keep) {
    QSet<QString> gone;
    // From the bottom up, so that the rows above a removed range keep their numbers.
    qsizetype row = m_rows.size() - 1;
    while (row >= 0) {
        if (keep.contains(m_rows[row].path)) {
            --row;
            continue;
        }
        const qsizetype last = row;
        while (row >= 0 && !keep.contains(m_rows[row].path))
            --row;
        const qsizetype first = row + 1;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
        for (qsizetype r = first; r <= last; ++r)
            gone.insert(m_rows[r].path);
        m_rows.remove(first, last - first + 1);
        m_rowIndexStale = true;
        endRemoveRows();
    }
    return gone;
}

void PhotoListModel::_insertRows(qsizetype at, const QList<DetectedFile>& photos) {
    beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + photos.size() - 1));
    // Appending at the end avoids rebuilding the list.
    if (at == m_rows.size()) {
        m_rows.append(photos);
    } else {
        QList<DetectedFile> next;
        next.reserve(m_rows.size() + photos.size());
        // Otherwise the list is rebuilt as the rows before at, the new photos, then the rest, and
        // swapped in.
        next.append(m_rows.first(at));
        next.append(photos);
        next.append(m_rows.sliced(at));
        m_rows.swap(next);
    }
    m_rowIndexStale = true;
    endInsertRows();
}

void PhotoListModel::_moveRow(qsizetype from, qsizetype to) {
    beginMoveRows({}, static_cast<int>(from), static_cast<int>(from), {}, static_cast<int>(to));
    m_rows.move(from, to);
    m_rowIndexStale = true;
    endMoveRows();
}

void PhotoListModel::_updateRow(qsizetype row, const DetectedFile& photo, QList<Change>& changes) {
    DetectedFile& current = m_rows[row];
    QList<int> roles;
    // PathRole is not compared because rows are matched by path; SizeTextRole and SelectedRole do
    // not come from the photo.
    if (current.thumbnailPath != photo.thumbnailPath)
        roles.append(ThumbnailUrlRole);
    if (photoUploadStatus(current.status) != photoUploadStatus(photo.status))
        roles.append(StatusRole);
    if (current.uploadProgress != photo.uploadProgress)
        roles.append(ProgressRole);
    if (current.fileName != photo.fileName)
        roles.append(FileNameRole);
    // The other fields (the status behind the shown one, the time found) are kept current too.
    current = photo;
    if (roles.isEmpty())
        return;
    // A row right below the previous change with the same roles extends it; e.g. progress on rows
    // 4 and 5 gives one dataChanged over 4 to 5.
    if (!changes.isEmpty() && changes.last().last == row - 1 && changes.last().roles == roles)
        changes.last().last = row;
    else
        changes.append(Change{.first = row, .last = row, .roles = roles});
}

void PhotoListModel::_onSizesRead(const QStringList& paths) {
    for (const QString& path : paths) {
        const qsizetype row = _rowOf(path);
        if (row >= 0)
            emit dataChanged(index(static_cast<int>(row)), index(static_cast<int>(row)),
                             {SizeTextRole});
    }
}

qsizetype PhotoListModel::_rowOf(const QString& path) const {
    if (m_rowIndexStale) {
        // The whole hash is rebuilt, not patched, after any insert, remove or move.
        m_rowOfPath.clear();
        m_rowOfPath.reserve(m_rows.size());
        for (qsizetype row = 0; row < m_rows.size(); ++row)
            m_rowOfPath.insert(m_rows[row].path, row);
        m_rowIndexStale = false;
    }
    return m_rowOfPath.value(path, -1);
}

} // namespace zorvek
