/*
 * Keeps injected fault rules in a vector in the order they were added, giving each a fresh id from
 * a counter that starts at 1. take finds the first rule that matches, counts the hit, and removes
 * a counted rule once it is used up.
 */
#include "fault_injector.h"

#include <algorithm>

namespace zorvek::standin {

int FaultInjector::add(FaultRule rule) {
    rule.id = m_nextId++;
    m_rules.push_back(std::move(rule));
    return m_rules.back().id;
}

std::optional<FaultRule> FaultInjector::take(QByteArrayView method, QStringView path) {
    const auto it = std::find_if(m_rules.begin(), m_rules.end(),
                                 [&](const FaultRule& rule) { return rule.matches(method, path); });
    if (it == m_rules.end())
        return std::nullopt;
    ++it->hits;
    // The copy carries this hit and the remaining count as it was before this request.
    FaultRule taken = *it;
    if (it->remaining && --*it->remaining == 0)
        m_rules.erase(it);
    return taken;
}

bool FaultInjector::remove(int id) {
    return std::erase_if(m_rules, [id](const FaultRule& rule) { return rule.id == id; }) > 0;
}

void FaultInjector::clear() {
    m_rules.clear();
}

Json FaultInjector::toJson() const {
    Json list = Json::array();
    for (const FaultRule& rule : m_rules)
        list.push_back(rule.toJson());
    return list;
}

} // namespace zorvek::standin
