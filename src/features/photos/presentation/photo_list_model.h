#pragma once

#include "features/photos/presentation/file_size_reader.h"
#include "features/tab/data/detected_file.h"
#include "features/uploader/data/models/upload_task.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

namespace zorvek {

class PhotoSelection;

// The photos of a tab for the list and the grid, one row per photo, keyed by path.
//
// setPhotos() takes each new list of shown photos whole and turns the difference into the
// smallest model changes by key: ranged removes and inserts, a move for a photo that changed
// place, and dataChanged limited to the rows and roles that changed. The model is never reset,
// so a view keeps its scroll position and its delegates. Size texts are read off the UI thread
// for the rows a view asks for, and arrive as dataChanged of their own.
class PhotoListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each photo section has its own.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        FileNameRole,
        SizeTextRole,     // "" until the size has been read
        ThumbnailUrlRole, // an empty URL while the photo has no thumbnail
        StatusRole,       // "uploading", "done" or "failed"
        ProgressRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    // `selection` is read for SelectedRole and must outlive the model.
    explicit PhotoListModel(const PhotoSelection& selection, QObject* parent = nullptr);
    ~PhotoListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<DetectedFile>& photos() const { return m_rows; }
    QStringList paths() const;

    // Brings the rows to `photos` (unique paths). Returns the paths that left.
    QSet<QString> setPhotos(const QList<DetectedFile>& photos);
    // Shows these tasks' status and progress on their photos' rows (the rows stay in place).
    void applyTasks(const QList<UploadTask>& tasks);
    // The selection of these paths changed; every row when `paths` is empty.
    void selectionChanged(const QStringList& paths);

signals:
    void countChanged();

private:
    struct Change {
        qsizetype first;
        qsizetype last;
        QList<int> roles;
    };

    // The common case: photos added at one place, or removed from one place, or none of either.
    // False (nothing done) when the lists differ in more than one place.
    bool _applyByEnds(const QList<DetectedFile>& photos, QSet<QString>& gone,
                      QList<Change>& changes);
    void _applyByKeys(const QList<DetectedFile>& photos, QSet<QString>& gone,
                      QList<Change>& changes);
    void _emitChanges(const QList<Change>& changes);
    QSet<QString> _removeRowsNotIn(const QSet<QString>& keep);
    void _insertRows(qsizetype at, const QList<DetectedFile>& photos);
    void _moveRow(qsizetype from, qsizetype to);
    // Replaces the row and records which roles changed.
    void _updateRow(qsizetype row, const DetectedFile& photo, QList<Change>& changes);
    void _onSizesRead(const QStringList& paths);
    qsizetype _rowOf(const QString& path) const;

    const PhotoSelection& m_selection;
    QList<DetectedFile> m_rows;
    // Row of each path; rebuilt on the first look-up after rows moved.
    mutable QHash<QString, qsizetype> m_rowOfPath;
    mutable bool m_rowIndexStale = true;
    // Mutable: asking a row for its size is what queues the read.
    mutable FileSizeReader m_sizes;
};

} // namespace zorvek
