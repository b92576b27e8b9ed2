#pragma once

// moc stops at the C++20 standard headers that these bring in first; it needs none of them.
#ifndef Q_MOC_RUN
#include "features/events/data/event_section_model.h"
#endif

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQmlIntegration>

namespace zorvek {

class SectionListModel;

// Albums as the picker lists them: name, whether the album is expanded, whether one of its
// sections is the selected one, and its sections as a model of their own. Updated by rows only:
// a following page is appended, a new list keeps its unchanged head and replaces the rest, and
// expanding or selecting changes the affected rows' flags.
class AlbumListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album picker makes its lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        AlbumIdRole = Qt::UserRole + 1,
        NameRole,
        ExpandedRole,
        HasSelectedSectionRole,
        SectionsRole,
    };

    explicit AlbumListModel(QObject* parent = nullptr);
    ~AlbumListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_albums.size()); }
    const QList<EventSectionModel>& albums() const noexcept { return m_albums; }
    const EventSectionModel* find(const QString& albumId) const;

    void append(const QList<EventSectionModel>& albums);
    void replace(const QList<EventSectionModel>& albums);
    void clear() { replace({}); }
    // The rows whose album id is in `ids` show their sections.
    void setExpanded(const QSet<QString>& ids);
    void setSelectedSectionId(const QString& sectionId);

signals:
    void countChanged();

private:
    SectionListModel* makeSections(const EventSectionModel& album);
    void removeTail(int from);

    QList<EventSectionModel> m_albums;
    QList<SectionListModel*> m_sections; // one per row, owned by this model
    QSet<QString> m_expanded;
    QString m_selectedSectionId;
};

} // namespace zorvek
