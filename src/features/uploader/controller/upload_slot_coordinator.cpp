/*
 * Keeps the upload slot bookkeeping and hands slots out round-robin. Three hashes keyed by tab id
 * hold each tab's callback, slots held and demand; m_rotation orders the tabs and m_cursor marks
 * where the next search starts. registerTab and unregisterTab only edit this bookkeeping, while
 * updateDemand and release end in _dispatch, which grants one slot at a time through
 * _nextContender until the limit is reached or no tab qualifies.
 */
#include "features/uploader/controller/upload_slot_coordinator.h"

#include <algorithm>
#include <numeric>

namespace zorvek {

void UploadSlotCoordinator::registerTab(const QString& tabId, GrantCallback onGranted) {
    m_callbacks.insert(tabId, std::move(onGranted));
    if (!m_active.contains(tabId))
        m_active.insert(tabId, 0);
    // Demand restarts at 0 even when the tab was already registered; the queue has to report it
    // again.
    m_demands.insert(tabId, 0);
    if (!m_rotation.contains(tabId))
        m_rotation.append(tabId);
}

void UploadSlotCoordinator::unregisterTab(const QString& tabId) {
    m_callbacks.remove(tabId);
    m_demands.remove(tabId);
    const qsizetype index = m_rotation.indexOf(tabId);
    if (index >= 0) {
        m_rotation.removeAt(index);
        // The tab after the removed one moved down by one; keep the cursor on it.
        if (index < m_cursor)
            --m_cursor;
        // Guards the modulo from a division by zero when the last tab leaves.
        if (!m_rotation.isEmpty())
            m_cursor %= m_rotation.size();
    }
    // A tab still holding slots keeps its entry so that release() can count it down and erase it
    // at zero; the -1 default stops a missing entry from matching.
    if (m_active.value(tabId, -1) == 0)
        m_active.remove(tabId);
}

void UploadSlotCoordinator::updateDemand(const QString& tabId, int count) {
    auto found = m_demands.find(tabId);
    if (found == m_demands.end())
        return;
    *found = std::max(count, 0);
    _dispatch();
}

void UploadSlotCoordinator::release(const QString& tabId) {
    if (auto found = m_active.find(tabId); found != m_active.end()) {
        *found = std::max(*found - 1, 0);
        if (*found == 0 && !m_callbacks.contains(tabId))
            m_active.erase(found);
    }
    _dispatch();
}

int UploadSlotCoordinator::activeTotal() const {
    return std::accumulate(m_active.cbegin(), m_active.cend(), 0);
}

std::optional<int> UploadSlotCoordinator::demand(const QString& tabId) const {
    if (auto found = m_demands.constFind(tabId); found != m_demands.cend())
        return *found;
    return std::nullopt;
}

void UploadSlotCoordinator::_dispatch() {
    // Each round re-reads everything: a callback may have released, registered or unregistered
    // tabs, or changed demands, before control comes back here.
    while (activeTotal() < maxSlots) {
        const auto contenders =
            std::count_if(m_rotation.cbegin(), m_rotation.cend(),
                          [&](const QString& id) { return m_demands.value(id, 0) > 0; });
        if (contenders == 0)
            return;
        // Rounded-up division: 6 slots among 4 waiting tabs gives (6+3)/4 = 2 each, among 7 tabs
        // gives 1; a lone waiting tab may take all six.
        const int fairShare =
            contenders == 1 ? maxSlots : static_cast<int>((maxSlots + contenders - 1) / contenders);
        const std::optional<QString> next = _nextContender(fairShare);
        // Every waiting tab holds its share: free slots stay unused until a later release or
        // demand change dispatches again.
        if (!next)
            return;
        ++m_active[*next];
        // Demand falls with each grant, so the queue need not report between grants of one
        // dispatch.
        --m_demands[*next];
        // A copy: the callback may unregister or re-register its own tab while it runs.
        const GrantCallback onGranted = m_callbacks.value(*next);
        if (onGranted)
            onGranted();
    }
}

std::optional<QString> UploadSlotCoordinator::_nextContender(int fairShare) {
    const qsizetype count = m_rotation.size();
    for (qsizetype i = 0; i < count; ++i) {
        // The search starts at the cursor and wraps: with tabs A, B, C and cursor 1 it tries B, C,
        // then A.
        const qsizetype index = (m_cursor + i) % count;
        const QString& id = m_rotation.at(index);
        if (m_demands.value(id, 0) > 0 && m_active.value(id, 0) < fairShare) {
            // Moving past the granted tab makes the next search start with the tab after it.
            m_cursor = (index + 1) % count;
            return id;
        }
    }
    return std::nullopt;
}

} // namespace zorvek
