#pragma once

#include "core/platform/preferences_store.h"

namespace zorvek {

// Preferences that last as long as the object: for tests and for runs that must leave no trace.
class MemoryPreferencesStore final : public PreferencesStore {
public:
    explicit MemoryPreferencesStore(Values initial = {});

protected:
    bool persist(const Values& next) override;
};

} // namespace zorvek
