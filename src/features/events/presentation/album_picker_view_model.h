#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"
#include "features/events/presentation/album_list_model.h"

// moc stops at the C++20 standard headers that these bring in first; it needs none of them.
#ifndef Q_MOC_RUN
#include "core/async/completer.h"
#include "features/events/presentation/album_selection.h"
#endif

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQmlIntegration>

#include <optional>
#include <variant>

namespace zorvek {

class AlbumCatalog;

// One opening of the album picker: the albums listed page by page as the list scrolls, the
// search (300 ms after the last keystroke; an answer for an older query is dropped), expanded
// albums, the selected section (preselected when the first page holds it) and the add-section
// page. It ends once, with the chosen section, with a request to create an album, or with
// nothing (cancelled, closed, or destroyed); answers that arrive after the end are dropped.
class AlbumPickerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album panel opens the picker.")
    Q_PROPERTY(zorvek::AlbumListModel* albums READ albums NOTIFY changed)
    Q_PROPERTY(bool showingSearch READ showingSearch NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString selectedSectionId READ selectedSectionId NOTIFY changed)
    Q_PROPERTY(bool addingSection READ addingSection NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)

public:
    struct CreateAlbumRequested {
        bool operator==(const CreateAlbumRequested&) const = default;
    };
    using Outcome = std::variant<AlbumSelection, CreateAlbumRequested>;

    static constexpr int searchDelayMs = 300;
    // Scrolling past this share of the list's scroll range asks for the following page.
    static constexpr double loadMoreThreshold = 0.6;

    // Starts fetching the first page at once.
    AlbumPickerViewModel(AlbumCatalog& catalog, QString preselectedSectionId,
                         QObject* parent = nullptr);
    ~AlbumPickerViewModel() override;

    // Completed once, when the picker ends; nothing for a picker closed without a choice.
    Completer<std::optional<Outcome>> outcome() const { return m_outcome; }
    bool isClosed() const { return m_outcome.isCompleted(); }

    // The listing while the query is empty, else the search's results.
    AlbumListModel* albums() const;
    AlbumListModel* listing() const { return m_listing; }
    AlbumListModel* searchResults() const { return m_searchResults; }
    bool showingSearch() const { return !m_query.isEmpty(); }
    // Only a spinner shows: the first page or the search is on its way.
    bool busy() const { return showingSearch() ? m_searching : m_loading; }
    // Shown in red instead of the list; "" when there is none.
    QString errorText() const { return showingSearch() ? m_searchError : m_loadError; }
    bool loadingMore() const { return !showingSearch() && m_loadingMore; }
    bool canSave() const { return m_selection.has_value(); }
    QString selectedSectionId() const { return m_selection ? m_selection->section.id : QString(); }
    const std::optional<AlbumSelection>& selection() const noexcept { return m_selection; }
    const QString& nextCursor() const noexcept { return m_nextCursor; }
    bool addingSection() const noexcept { return m_addSectionAlbumId.has_value(); }
    bool submitting() const noexcept { return m_submitting; }

    // The search field's text as typed.
    Q_INVOKABLE void setSearchText(const QString& text);
    // The list's scroll position and range, on every change of the position.
    Q_INVOKABLE void scrolled(qreal offset, qreal maxExtent);
    Q_INVOKABLE void toggleAlbum(const QString& albumId);
    Q_INVOKABLE void selectSection(const QString& albumId, const QString& sectionId);
    Q_INVOKABLE void addSection(const QString& albumId);
    Q_INVOKABLE void cancelAddSection();
    Q_INVOKABLE void submitSection(const QString& name, const QString& description);
    Q_INVOKABLE void save();
    Q_INVOKABLE void requestCreateAlbum();
    // Closes without a choice (the dialog's "Cancel", Escape, a click outside).
    Q_INVOKABLE void cancel();

    static const QString loadFailedMessage;
    static const QString searchFailedMessage;
    static const QString createSectionFailedMessage;

signals:
    void changed();
    // A transient message for the bar at the bottom of the window.
    void messageRaised(const QString& text);

private:
    Task<void> _fetchAlbums();
    Task<void> _loadMore();
    Task<void> _search(QString query);
    Task<void> _submitSection(QString eventId, QString name, std::optional<QString> description);
    void _preselect(const QList<EventSectionModel>& albums);
    void _select(const EventSectionModel& album, const SectionSummary& section);
    void _setExpanded(QSet<QString> ids);
    void _finish(std::optional<Outcome> outcome);

    AlbumCatalog& m_catalog;
    QString m_preselectedSectionId;
    AlbumListModel* m_listing;
    AlbumListModel* m_searchResults;

    bool m_loading = true;
    bool m_loadingMore = false;
    QString m_loadError;
    QString m_nextCursor;
    // Counts restarts of the listing, so that a page asked for before one is not appended.
    quint64 m_listingGeneration = 0;

    QString m_query;
    QTimer m_searchDelay;
    bool m_searching = false;
    QString m_searchError;

    QSet<QString> m_expanded;
    std::optional<AlbumSelection> m_selection;
    std::optional<QString> m_addSectionAlbumId;
    bool m_submitting = false;

    Completer<std::optional<Outcome>> m_outcome;
    Lifetime m_lifetime;
};

} // namespace zorvek
