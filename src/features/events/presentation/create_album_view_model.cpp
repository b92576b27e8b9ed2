/*
 * Backs the create-album dialog: a name, an optional day picked from a calendar within fixed
 * bounds, and a submit that asks the catalog to create the album. After a successful create it
 * polls the catalog's search a few times for the new album, then ends with the name and date. The
 * result completes once, with nothing when cancelled or destroyed. Answers that arrive later are
 * dropped through the lifetime flag and isClosed.
 */
#include "features/events/presentation/create_album_view_model.h"

#include "core/async/timer_awaiter.h"
#include "features/events/data/album_catalog.h"
#include "features/events/presentation/response_message.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>

#include <utility>

namespace zorvek {

// Inclusive bounds for pickDay; days outside them are ignored.
const QDate CreateAlbumViewModel::firstDay(2000, 1, 1);
const QDate CreateAlbumViewModel::lastDay(2100, 1, 1);
const QString CreateAlbumViewModel::createFailedMessage = QStringLiteral("Failed to create album.");

CreateAlbumViewModel::CreateAlbumViewModel(AlbumCatalog& catalog, QObject* parent,
                                           std::chrono::milliseconds searchInterval)
    : QObject(parent)
    , m_catalog(catalog)
    , m_searchInterval(searchInterval) {}

CreateAlbumViewModel::~CreateAlbumViewModel() {
    m_lifetime.dispose();
    m_result.complete(std::nullopt);
}

void CreateAlbumViewModel::setName(const QString& name) {
    // Unchanged text emits nothing.
    if (name == m_name)
        return;
    m_name = name;
    emit changed();
}

QString CreateAlbumViewModel::dateText() const {
    return m_date ? displayDate(*m_date) : QStringLiteral("Select date");
}

QDate CreateAlbumViewModel::calendarDate() const {
    // With no date picked, the calendar opens on today.
    return m_date.value_or(QDate::currentDate());
}

void CreateAlbumViewModel::toggleCalendar() {
    if (isClosed())
        return;
    m_calendarOpen = !m_calendarOpen;
    emit changed();
}

void CreateAlbumViewModel::closeCalendar() {
    if (!m_calendarOpen)
        return;
    m_calendarOpen = false;
    emit changed();
}

void CreateAlbumViewModel::pickDay(int year, int month, int day) {
    const QDate date(year, month, day);
    // An impossible day such as February 30 gives an invalid QDate and is ignored, like a day
    // outside the bounds.
    if (isClosed() || !date.isValid() || date < firstDay || date > lastDay)
        return;
    m_date = date;
    m_calendarOpen = false;
    emit changed();
}

void CreateAlbumViewModel::save() {
    if (isClosed() || !canSave())
        return;
    // closeCalendar emits only when the calendar was open.
    closeCalendar();
    _submit(m_name.trimmed(), m_date).detach();
}

void CreateAlbumViewModel::cancel() {
    closeCalendar();
    _finish(std::nullopt);
}

QString CreateAlbumViewModel::displayDate(QDate date) {
    // The month always reads as its English abbreviation, whatever the system language.
    return QLocale(QLocale::English).toString(date, QStringLiteral("MMM d, yyyy"));
}

QString CreateAlbumViewModel::eventDateText(QDate date) {
    // The day's local midnight is sent in UTC. In a zone two hours ahead of UTC, the text shows
    // 22:00 of the previous day.
    const QDateTime localMidnight = date.startOfDay();
    return localMidnight.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

Task<void> CreateAlbumViewModel::_submit(QString name, std::optional<QDate> date) {
    auto life = m_lifetime.flag();
    m_submitting = true;
    emit changed();
    const std::optional<QString> eventDate =
        date ? std::optional<QString>(eventDateText(*date)) : std::nullopt;
    ApiResponse<QString> created = co_await m_catalog.createEvent(name, eventDate);
    if (life->disposed() || isClosed())
        co_return;
    // Trimmed, so an id of spaces only counts as none and fails like an error answer.
    const QString id = created.data.value_or(QString()).trimmed();
    if (!created.isSuccess() || id.isEmpty()) {
        m_submitting = false;
        emit changed();
        emit messageRaised(responseMessage(created, createFailedMessage));
        co_return;
    }
    // The service's search lags behind its writes; the picker opened next searches and lists
    // from it, so wait (a little) until it knows the new album. Not finding it is not a failure.
    for (int attempt = 0; attempt < searchAttempts; ++attempt) {
        // No wait before the first search; m_searchInterval passes between later attempts.
        if (attempt > 0) {
            co_await delay(m_searchInterval);
            if (life->disposed() || isClosed())
                co_return;
        }
        const bool found = co_await _searchFinds(id, name);
        if (life->disposed() || isClosed())
            co_return;
        if (found)
            break;
    }
    // Ends the same way whether or not the album was found.
    _finish(Created{.eventDate = date, .name = name});
}

Task<bool> CreateAlbumViewModel::_searchFinds(QString id, QString name) {
    // A failed search counts as not found, so the loop simply tries again.
    ApiResponse<QList<EventSearchModel>> hits = co_await m_catalog.searchEventsSections(name);
    if (!hits.isSuccess())
        co_return false;
    for (const EventSearchModel& hit : hits.data.value_or(QList<EventSearchModel>())) {
        // Both the id and the trimmed name must match; the name was already trimmed when it was
        // submitted.
        if (hit.id == id && hit.name.trimmed() == name)
            co_return true;
    }
    co_return false;
}

void CreateAlbumViewModel::_finish(std::optional<Created> created) {
    // Guarded so that only the first ending completes the result.
    if (isClosed())
        return;
    m_submitting = false;
    m_result.complete(std::move(created));
    emit changed();
}

} // namespace zorvek
