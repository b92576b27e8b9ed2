#pragma once

#include <QString>

namespace zorvek {

// Ends the per-tab controllers of a tab (its watcher, then its upload queue), as closing the tab
// asks. The application's container implements it over its per-tab maps; the workspace only
// needs to say which tab.
class TabControllerDisposer {
public:
    virtual ~TabControllerDisposer() = default;
    virtual void disposeTab(const QString& tabId) = 0;
    // Every tab's, as signing out asks before the account's tabs are deleted.
    virtual void disposeAllTabs() = 0;
};

} // namespace zorvek
