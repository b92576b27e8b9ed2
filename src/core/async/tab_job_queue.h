#pragma once

#include <QString>

#include <algorithm>
#include <cstddef>
#include <deque>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorvek {

// Jobs waiting per tab, handed out one tab at a time in turn so that a large import in one tab
// does not hold back the photos of another; within a tab, first in first out.
//
// A tab is in the rotation only while it has waiting jobs, in the order in which its queue was
// created. The cursor names the tab whose turn is next. Not thread-safe: the UI thread owns it.
template <typename Job>
class TabJobQueue {
public:
    void push(const QString& tabId, Job job) {
        auto [found, created] = m_queues.try_emplace(tabId);
        if (created)
            m_rotation.push_back(tabId);
        found->second.push_back(std::move(job));
    }

    // The first job of the next tab in turn, or nothing when no tab has a waiting job.
    std::optional<Job> takeNext() {
        const std::size_t count = m_rotation.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t index = (m_cursor + i) % count;
            auto found = m_queues.find(m_rotation[index]);
            if (found == m_queues.end() || found->second.empty())
                continue;
            Job job = std::move(found->second.front());
            found->second.pop_front();
            if (found->second.empty()) {
                m_queues.erase(found);
                m_rotation.erase(m_rotation.begin() + static_cast<std::ptrdiff_t>(index));
                // The tab that followed the emptied one moves into its place and is next.
                m_cursor = m_rotation.empty() ? 0 : index % m_rotation.size();
            } else {
                m_cursor = (index + 1) % count;
            }
            return job;
        }
        return std::nullopt;
    }

    // Takes the tab's waiting jobs out, in their order; the tabs after it keep their turns.
    std::vector<Job> removeTab(const QString& tabId) {
        auto found = m_queues.find(tabId);
        if (found == m_queues.end())
            return {};
        std::vector<Job> jobs(std::make_move_iterator(found->second.begin()),
                              std::make_move_iterator(found->second.end()));
        m_queues.erase(found);
        const auto position = std::find(m_rotation.begin(), m_rotation.end(), tabId);
        if (position != m_rotation.end()) {
            const auto index = static_cast<std::size_t>(position - m_rotation.begin());
            m_rotation.erase(position);
            if (index < m_cursor)
                --m_cursor;
            m_cursor = m_rotation.empty() ? 0 : m_cursor % m_rotation.size();
        }
        return jobs;
    }

    // Every waiting job of every tab, tab by tab in rotation order; leaves the queue empty.
    std::vector<Job> takeAll() {
        std::vector<Job> jobs;
        for (const QString& tabId : std::vector<QString>(m_rotation)) {
            std::vector<Job> tabJobs = removeTab(tabId);
            std::move(tabJobs.begin(), tabJobs.end(), std::back_inserter(jobs));
        }
        return jobs;
    }

    bool empty() const noexcept { return m_rotation.empty(); }
    const std::vector<QString>& rotation() const noexcept { return m_rotation; }

private:
    std::unordered_map<QString, std::deque<Job>> m_queues;
    std::vector<QString> m_rotation;
    std::size_t m_cursor = 0;
};

} // namespace zorvek
