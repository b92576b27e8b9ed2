#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zorvek {

// Hands out the application's six upload slots to the tabs' upload queues.
//
// Each queue registers under its tab id with a grant callback, reports how many of its photos
// wait (its demand) and gives each slot back with release() when that upload ends. Slots go to
// the waiting tabs one at a time in rotation, starting after the tab served last; a tab that
// holds its fair share (6 divided by the number of waiting tabs, rounded up) is passed over, so
// a tab with a thousand photos does not starve one with three. Slots a tab holds above a newly
// smaller share are not taken back; they return as its uploads end.
//
// Grant callbacks run synchronously inside updateDemand() and release(), possibly several times
// in one call and for other tabs than the caller's. A callback either starts an upload that
// will call release() exactly once, or calls release() at once; the dispatch is re-entrant. A
// callback that throws ends the dispatch and the error reaches the caller; the grant stays
// counted. UI thread only.
class UploadSlotCoordinator {
public:
    static constexpr int maxSlots = 6;

    using GrantCallback = std::function<void()>;

    UploadSlotCoordinator() = default;
    UploadSlotCoordinator(const UploadSlotCoordinator&) = delete;
    UploadSlotCoordinator& operator=(const UploadSlotCoordinator&) = delete;

    // Sets the tab's callback (replacing an earlier one) and its demand to 0, keeps the slots it
    // may still hold from an earlier registration, and puts it at the end of the rotation unless
    // it is in it already. Grants nothing.
    void registerTab(const QString& tabId, GrantCallback onGranted);
    // Forgets the tab's callback and demand and takes it out of the rotation. Slots it still
    // holds count against the limit until released. Grants nothing.
    void unregisterTab(const QString& tabId);
    // Sets a registered tab's demand and hands out what can be handed out; does nothing for a
    // tab that is not registered.
    void updateDemand(const QString& tabId, int count);
    // Gives one of the tab's slots back (also after it unregistered) and hands out what can be.
    void release(const QString& tabId);

    // What the coordinator holds, for diagnostics and tests.
    int activeTotal() const;
    int activeCount(const QString& tabId) const { return m_active.value(tabId, 0); }
    // Whether the tab still has an active count entry (registered, or holding slots).
    bool hasActiveEntry(const QString& tabId) const { return m_active.contains(tabId); }
    // The tab's demand while it is registered.
    std::optional<int> demand(const QString& tabId) const;
    bool isRegistered(const QString& tabId) const { return m_callbacks.contains(tabId); }
    const QStringList& rotation() const noexcept { return m_rotation; }
    qsizetype cursor() const noexcept { return m_cursor; }

private:
    void _dispatch();
    std::optional<QString> _nextContender(int fairShare);

    QHash<QString, GrantCallback> m_callbacks;
    QHash<QString, int> m_active;
    QHash<QString, int> m_demands;
    QStringList m_rotation;
    qsizetype m_cursor = 0;
};

} // namespace zorvek
