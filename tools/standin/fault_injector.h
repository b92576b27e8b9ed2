#pragma once

#include "fault_rule.h"

#include <optional>
#include <vector>

namespace zorvek::standin {

// The faults the admin interface has injected, in the order they were added. The first rule
// that matches a request catches it; a rule with a count is used up after that many requests.
// Each rule counts the requests it caught, so a test can tell how many reached the stand-in.
class FaultInjector {
public:
    int add(FaultRule rule);
    std::optional<FaultRule> take(QByteArrayView method, QStringView path);
    bool remove(int id);
    void clear();
    Json toJson() const;

private:
    std::vector<FaultRule> m_rules;
    int m_nextId = 1;
};

} // namespace zorvek::standin
