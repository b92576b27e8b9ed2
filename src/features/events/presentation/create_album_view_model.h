#pragma once

#include "core/async/lifetime.h"
#include "core/async/task.h"

// moc stops at the C++20 standard headers that this brings in first; it needs none of it.
#ifndef Q_MOC_RUN
#include "core/async/completer.h"
#endif

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

#include <chrono>
#include <optional>

namespace zorvek {

class AlbumCatalog;

// The create-album dialog: a name, an optional album date picked on a month calendar, and
// "Save", which creates the album and then waits until the service's search finds it (at most
// five searches, a second apart) so that the picker opened next lists it. Ends once: with the
// name and date after a creation, or with nothing when closed; a dialog closed while it waits
// stops at its next step.
class CreateAlbumViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album picker opens the create-album dialog.")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool hasDate READ hasDate NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(bool calendarOpen READ calendarOpen NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // The month the calendar opens at (month 1 to 12): the chosen date's, else today's.
    Q_PROPERTY(int calendarYear READ calendarYear NOTIFY changed)
    Q_PROPERTY(int calendarMonth READ calendarMonth NOTIFY changed)

public:
    struct Created {
        std::optional<QDate> eventDate;
        QString name; // trimmed

        bool operator==(const Created&) const = default;
    };

    static constexpr int searchAttempts = 5;
    static const QDate firstDay;
    static const QDate lastDay;
    static const QString createFailedMessage;

    explicit CreateAlbumViewModel(
        AlbumCatalog& catalog, QObject* parent = nullptr,
        std::chrono::milliseconds searchInterval = std::chrono::seconds(1));
    ~CreateAlbumViewModel() override;

    Completer<std::optional<Created>> result() const { return m_result; }
    bool isClosed() const { return m_result.isCompleted(); }

    const QString& name() const noexcept { return m_name; }
    void setName(const QString& name);
    bool hasDate() const noexcept { return m_date.has_value(); }
    const std::optional<QDate>& date() const noexcept { return m_date; }
    // "Select date", or the chosen day as "Mar 5, 2025".
    QString dateText() const;
    bool calendarOpen() const noexcept { return m_calendarOpen; }
    bool submitting() const noexcept { return m_submitting; }
    bool canSave() const { return !m_submitting && !m_name.trimmed().isEmpty(); }
    int calendarYear() const { return calendarDate().year(); }
    int calendarMonth() const { return calendarDate().month(); }

    Q_INVOKABLE void toggleCalendar();
    Q_INVOKABLE void closeCalendar();
    // A day of the calendar (month 1 to 12); days outside the calendar's range are refused.
    Q_INVOKABLE void pickDay(int year, int month, int day);
    Q_INVOKABLE void save();
    // Closes without a result.
    Q_INVOKABLE void cancel();

    // "Mar 5, 2025", with English month names whatever the system's language.
    static QString displayDate(QDate date);
    // The day's local midnight in UTC, as the service takes it: "2025-03-04T16:00:00Z".
    static QString eventDateText(QDate date);

signals:
    void changed();
    // A transient message for the bar at the bottom of the window.
    void messageRaised(const QString& text);

private:
    QDate calendarDate() const;
    Task<void> _submit(QString name, std::optional<QDate> date);
    // Whether the search finds the album `id` under exactly `name`; a failed search does not.
    Task<bool> _searchFinds(QString id, QString name);
    void _finish(std::optional<Created> created);

    AlbumCatalog& m_catalog;
    std::chrono::milliseconds m_searchInterval;
    QString m_name;
    std::optional<QDate> m_date;
    bool m_calendarOpen = false;
    bool m_submitting = false;
    Completer<std::optional<Created>> m_result;
    Lifetime m_lifetime;
};

} // namespace zorvek
