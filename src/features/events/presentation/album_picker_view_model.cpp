/*
 * Drives one opening of the album picker over the catalog. The constructor fetches the first page,
 * scrolling pulls further pages by cursor, each keystroke restarts a one-shot timer whose timeout
 * runs a search, and adding a section restarts the listing. Listing and search results are two
 * list models that share one expanded set and one selection, pushed to both through _setExpanded
 * and _select. Each coroutine takes a lifetime flag before it awaits, then drops its answer if the
 * object is gone, the picker has ended, or the listing generation or query it was started for has
 * moved on. _finish completes the outcome, after which isClosed stops every action.
 */
#include "features/events/presentation/album_picker_view_model.h"

#include "features/events/data/album_catalog.h"
#include "features/events/presentation/response_message.h"

#include <utility>

namespace zorvek {

const QString AlbumPickerViewModel::loadFailedMessage = QStringLiteral("Failed to load albums.");
const QString AlbumPickerViewModel::searchFailedMessage =
    QStringLiteral("Failed to search albums.");
const QString AlbumPickerViewModel::createSectionFailedMessage =
    QStringLiteral("Failed to create section.");

AlbumPickerViewModel::AlbumPickerViewModel(AlbumCatalog& catalog, QString preselectedSectionId,
                                           QObject* parent)
    : QObject(parent)
    , m_catalog(catalog)
    , m_preselectedSectionId(std::move(preselectedSectionId))
    , m_listing(new AlbumListModel(this))
    , m_searchResults(new AlbumListModel(this)) {
    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(searchDelayMs);
    // Searches the query current at the timeout, not the text that started the timer.
    connect(&m_searchDelay, &QTimer::timeout, this, [this] { _search(m_query).detach(); });
    _fetchAlbums().detach();
}

AlbumPickerViewModel::~AlbumPickerViewModel() {
    m_lifetime.dispose();
    // Anyone awaiting the outcome gets nothing when the picker is destroyed before it ended.
    m_outcome.complete(std::nullopt);
}

AlbumListModel* AlbumPickerViewModel::albums() const {
    return showingSearch() ? m_searchResults : m_listing;
}

void AlbumPickerViewModel::setSearchText(const QString& text) {
    if (isClosed())
        return;
    // Trimmed, so text of spaces only counts as no query and shows the listing.
    m_query = text.trimmed();
    // Each keystroke restarts the 300 ms wait, so only the last keystroke of a burst searches.
    m_searchDelay.stop();
    if (m_query.isEmpty()) {
        // The listing shows again as it was; nothing is fetched.
        m_searchResults->clear();
        m_searching = false;
        m_searchError.clear();
    } else {
        // The spinner shows at once, during the wait as well.
        m_searching = true;
        m_searchError.clear();
        m_searchDelay.start();
    }
    emit changed();
}

void AlbumPickerViewModel::scrolled(qreal offset, qreal maxExtent) {
    // A list too short to scroll has no range, and so never asks for more.
    if (maxExtent > 0 && offset >= loadMoreThreshold * maxExtent)
        _loadMore().detach();
}

void AlbumPickerViewModel::toggleAlbum(const QString& albumId) {
    QSet<QString> expanded = m_expanded;
    // remove succeeds only for an expanded album; otherwise the album is added, so each call flips
    // it.
    if (!expanded.remove(albumId))
        expanded.insert(albumId);
    _setExpanded(std::move(expanded));
}

void AlbumPickerViewModel::selectSection(const QString& albumId, const QString& sectionId) {
    // Looks only in the list on show, which is the search results while a query is typed; an
    // unknown album or section id changes nothing.
    const EventSectionModel* album = albums()->find(albumId);
    if (!album)
        return;
    for (const SectionSummary& section : album->sections) {
        if (section.id == sectionId) {
            _select(*album, section);
            emit changed();
            return;
        }
    }
}

void AlbumPickerViewModel::addSection(const QString& albumId) {
    if (isClosed() || m_submitting)
        return;
    // Replaces any album whose add-section page was already open.
    m_addSectionAlbumId = albumId;
    emit changed();
}

void AlbumPickerViewModel::cancelAddSection() {
    // Refused while submitting, so the page cannot close under a running request.
    if (m_submitting || !m_addSectionAlbumId)
        return;
    m_addSectionAlbumId.reset();
    emit changed();
}

void AlbumPickerViewModel::submitSection(const QString& name, const QString& description) {
    const QString trimmedName = name.trimmed();
    // A name of spaces only is never sent; an empty trimmed description becomes no description at
    // all.
    if (isClosed() || m_submitting || !m_addSectionAlbumId || trimmedName.isEmpty())
        return;
    const QString trimmedDescription = description.trimmed();
    _submitSection(*m_addSectionAlbumId, trimmedName,
                   trimmedDescription.isEmpty() ? std::nullopt
                                                : std::optional<QString>(trimmedDescription))
        .detach();
}

void AlbumPickerViewModel::save() {
    // Does nothing until a section is selected.
    if (m_selection)
        _finish(Outcome(*m_selection));
}

void AlbumPickerViewModel::requestCreateAlbum() {
    _finish(Outcome(CreateAlbumRequested{}));
}

void AlbumPickerViewModel::cancel() {
    _finish(std::nullopt);
}

Task<void> AlbumPickerViewModel::_fetchAlbums() {
    auto life = m_lifetime.flag();
    // Captured before the await: a section added meanwhile bumps the generation, and this answer
    // gives way to the newer fetch.
    const quint64 generation = m_listingGeneration;
    ApiResponse<EventsSectionsData> page = co_await m_catalog.getEventsSections(QString());
    if (life->disposed() || isClosed() || generation != m_listingGeneration)
        co_return;
    m_loading = false;
    if (page.isSuccess() && page.data) {
        m_listing->replace(page.data->events);
        m_nextCursor = page.data->next;
        // Only the pages fetched here are searched for the preselected section, so a section on a
        // later page is not preselected.
        _preselect(page.data->events);
    } else {
        // No retry here: the picker has to be opened again.
        m_loadError = responseMessage(page, loadFailedMessage);
    }
    emit changed();
}

Task<void> AlbumPickerViewModel::_loadMore() {
    // Not while the first page loads, not after the last page (no cursor), and not during a
    // search, whose results have no pages.
    if (m_loadingMore || m_loading || m_nextCursor.isEmpty() || !m_query.isEmpty() || isClosed())
        co_return;
    auto life = m_lifetime.flag();
    const quint64 generation = m_listingGeneration;
    m_loadingMore = true;
    emit changed();
    ApiResponse<EventsSectionsData> page = co_await m_catalog.getEventsSections(m_nextCursor);
    // A listing restarted meanwhile (a section was added) has its own pages to come.
    if (life->disposed() || isClosed() || generation != m_listingGeneration)
        co_return;
    m_loadingMore = false;
    // A failed page changes nothing: the next scroll asks for the same cursor again.
    if (page.isSuccess() && page.data) {
        m_listing->append(page.data->events);
        m_nextCursor = page.data->next;
    }
    emit changed();
}

// query is taken by value because m_query may change while the request is out.
Task<void> AlbumPickerViewModel::_search(QString query) {
    if (isClosed())
        co_return;
    auto life = m_lifetime.flag();
    m_searching = true;
    m_searchError.clear();
    emit changed();
    ApiResponse<QList<EventSearchModel>> hits = co_await m_catalog.searchEventsSections(query);
    // An answer for an older query is dropped; the spinner stays for the current one.
    if (life->disposed() || isClosed() || query != m_query)
        co_return;
    m_searching = false;
    if (hits.isSuccess()) {
        QList<EventSectionModel> results;
        // Every hit is expanded so that its sections show. The set is shared, so the listing's
        // rows for these albums open as well.
        QSet<QString> expanded = m_expanded;
        // A success that carries no data gives an empty result list.
        for (const EventSearchModel& hit : hits.data.value_or(QList<EventSearchModel>())) {
            results << hit.toEventSectionModel();
            expanded.insert(hit.id);
        }
        m_searchResults->replace(results);
        _setExpanded(std::move(expanded));
    } else {
        m_searchError = responseMessage(hits, searchFailedMessage);
    }
    emit changed();
}

Task<void> AlbumPickerViewModel::_submitSection(QString eventId, QString name,
                                                std::optional<QString> description) {
    auto life = m_lifetime.flag();
    m_submitting = true;
    emit changed();
    ApiResponse<QString> created =
        co_await m_catalog.createSection(std::move(eventId), std::move(name), description);
    if (life->disposed() || isClosed())
        co_return;
    m_submitting = false;
    // The add-section page stays open on failure, since its album id is not reset.
    if (!created.isSuccess()) {
        emit changed();
        emit messageRaised(responseMessage(created, createSectionFailedMessage));
        co_return;
    }
    // The listing starts again from the first page, which shows the new section; a running
    // search keeps its results until the query changes.
    ++m_listingGeneration;
    // Cleared now rather than replaced later, so no row of the old listing shows under the
    // spinner.
    m_listing->clear();
    m_nextCursor.clear();
    // A page still on its way belongs to the old generation and will be dropped, so its flag is
    // reset here.
    m_loadingMore = false;
    m_loadError.clear();
    m_addSectionAlbumId.reset();
    m_loading = true;
    emit changed();
    _fetchAlbums().detach();
}

void AlbumPickerViewModel::_preselect(const QList<EventSectionModel>& albums) {
    // With no preselected id, or when no album in the list holds it, nothing changes.
    if (m_preselectedSectionId.isEmpty())
        return;
    for (const EventSectionModel& album : albums) {
        for (const SectionSummary& section : album.sections) {
            if (section.id != m_preselectedSectionId)
                continue;
            QSet<QString> expanded = m_expanded;
            expanded.insert(album.id);
            _setExpanded(std::move(expanded));
            _select(album, section);
            return;
        }
    }
}

void AlbumPickerViewModel::_select(const EventSectionModel& album, const SectionSummary& section) {
    // The album's name and id are copied, so the selection outlives changes to the rows.
    m_selection = AlbumSelection{.albumName = album.name, .eventId = album.id, .section = section};
    // Both models are told, so the highlight matches whichever list is on show.
    m_listing->setSelectedSectionId(section.id);
    m_searchResults->setSelectedSectionId(section.id);
}

void AlbumPickerViewModel::_setExpanded(QSet<QString> ids) {
    m_expanded = std::move(ids);
    m_listing->setExpanded(m_expanded);
    m_searchResults->setExpanded(m_expanded);
}

void AlbumPickerViewModel::_finish(std::optional<Outcome> outcome) {
    if (isClosed())
        return;
    // A search still waiting on the timer is not started once the picker has ended.
    m_searchDelay.stop();
    // Completing makes isClosed true, which every action and every pending answer checks.
    m_outcome.complete(std::move(outcome));
    emit changed();
}

} // namespace zorvek
