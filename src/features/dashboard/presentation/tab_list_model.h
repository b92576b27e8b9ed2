#pragma once

#include "features/uploader/data/models/upload_task.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

// The tabs of the strip, in workspace order. Each new snapshot is applied as the smallest set of
// row inserts, removes, moves and role-limited dataChanged by tab id, never as a reset, so a
// tab's dot or label changes without the strip being rebuilt. Rows are set from C++ only; QML
// may declare an empty model (the strip's tests do).
class TabListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // The tab's status dot; upper case because QML reads them as TabListModel.Uploading.
    enum class Dot { None, Idle, Uploading, Error };
    Q_ENUM(Dot)

    enum Role { TabIdRole = Qt::UserRole + 1, LabelRole, DotRole, ActiveRole };

    struct Row {
        QString tabId;
        QString label;
        Dot dot = Dot::None;
        bool active = false;

        bool operator==(const Row&) const = default;
    };

    explicit TabListModel(QObject* parent = nullptr);
    ~TabListModel() override;

    // No dot while the tab is not watching; otherwise a failed task wins over an uploading one,
    // and waiting tasks do not count as uploading.
    static Dot computeDot(bool isWatching, const QList<UploadTask>& tasks);

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<Row>& rows() const noexcept { return m_rows; }
    void apply(const QList<Row>& next);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void removeMissing(const QList<Row>& next);
    void placeRow(qsizetype at, const Row& row);
    qsizetype indexOf(const QString& tabId, qsizetype from) const;
    static QList<int> changedRoles(const Row& before, const Row& after);

    QList<Row> m_rows;
};

} // namespace zorvek
