#pragma once

#include "core/async/lifetime.h"

#include <QObject>
#include <QString>

#include <memory>

namespace zorvek {

// The base of the controllers that exist once per tab (the tab's watcher and upload queue),
// keyed by the tab's id and held by the application's container (PerTabControllerMap).
//
// The contract every per-tab controller keeps:
// - dispose() is the end of its work for the tab: it cancels what it started (folder
//   subscription, timers, queued imports and thumbnails, queued uploads) in onDispose() and
//   from then on writes nothing to the store and publishes nothing, also from a coroutine that
//   was waiting when dispose() ran: each checks lifetime() after every co_await and stops.
// - dispose() runs once; later calls do nothing. The object itself may live on after it (a
//   screen or a waiting coroutine may still hold it), inert.
// - A tab that is shown again after its controllers were disposed gets new ones.
class PerTabController : public QObject {
    Q_OBJECT

public:
    explicit PerTabController(QString tabId, QObject* parent = nullptr);
    ~PerTabController() override;
    PerTabController(const PerTabController&) = delete;
    PerTabController& operator=(const PerTabController&) = delete;

    const QString& tabId() const noexcept { return m_tabId; }

    void dispose();
    bool isDisposed() const noexcept { return m_lifetime.disposed(); }
    // For coroutines: copy it before the first co_await, check it after each.
    std::shared_ptr<const DisposeFlag> lifetime() const noexcept { return m_lifetime.flag(); }

signals:
    void disposed();

protected:
    // The controller's own clean-up; runs once, inside dispose(), after the flag is set.
    virtual void onDispose() {}

private:
    QString m_tabId;
    Lifetime m_lifetime;
};

} // namespace zorvek
