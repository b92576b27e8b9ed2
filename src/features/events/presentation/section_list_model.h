#pragma once

#include "features/events/data/section_summary.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

// The sections of one album in the picker, each with whether it is the selected one. Changes
// arrive as rows: a new section list is applied by inserts, removes and dataChanged, and a new
// selection touches only the rows whose check mark changes.
class SectionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each album row of the picker makes its own.")

public:
    enum Role { SectionIdRole = Qt::UserRole + 1, NameRole, SelectedRole };

    explicit SectionListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<SectionSummary>& sections() const noexcept { return m_sections; }
    void setSections(const QList<SectionSummary>& sections);
    void setSelectedSectionId(const QString& sectionId);
    // Whether one of the sections has the selected id.
    bool hasSelected() const;

private:
    QList<SectionSummary> m_sections;
    QString m_selectedId;
};

} // namespace zorvek
