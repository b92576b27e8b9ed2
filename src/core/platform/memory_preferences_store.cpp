/*
 * Keeps preferences only in the base store; persisting always succeeds and writes nothing.
 */
#include "core/platform/memory_preferences_store.h"

#include <utility>

namespace zorvek {

MemoryPreferencesStore::MemoryPreferencesStore(Values initial)
    : PreferencesStore(std::move(initial)) {}

bool MemoryPreferencesStore::persist(const Values& /*next*/) {
    return true;
}

} // namespace zorvek
