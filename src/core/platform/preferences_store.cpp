/*
 * Keeps the preferences as a map of typed values and sends every change down one path. A mutator
 * builds the complete next map, and commit hands it to the subclass's persist. Only when persist
 * succeeds does that copy replace m_values. Reads answer straight from memory and never touch
 * persistence.
 */
#include "core/platform/preferences_store.h"

#include "core/platform/platform_log.h"

#include <cmath>
#include <utility>

namespace zorvek {

namespace {

// Strict typed access: a value comes back only when it holds exactly T, so a stored qint64 5 read
// as double gives nullopt, not 5.0. A missing key also gives nullopt.
template <typename T>
std::optional<T> typed(const std::optional<PreferenceValue>& value) {
    if (!value)
        return std::nullopt;
    if (const T* held = std::get_if<T>(&*value))
        return *held;
    return std::nullopt;
}

} // namespace

PreferencesStore::PreferencesStore(Values initial)
    : m_values(std::move(initial)) {}

std::optional<PreferenceValue> PreferencesStore::value(const QString& key) const {
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

bool PreferencesStore::contains(const QString& key) const {
    return m_values.contains(key);
}

// Keys come out in the map's order, sorted by QString comparison, not in the order they were
// inserted.
QStringList PreferencesStore::keys() const {
    QStringList result;
    result.reserve(static_cast<qsizetype>(m_values.size()));
    for (const auto& [key, _] : m_values)
        result.append(key);
    return result;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
    return typed<QString>(value(key));
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    return typed<qint64>(value(key));
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    return typed<bool>(value(key));
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    return typed<double>(value(key));
}

bool PreferencesStore::setValue(const QString& key, const PreferenceValue& value) {
    // Non-finite doubles are refused before any write, so persist only ever receives finite
    // numbers.
    if (const double* number = std::get_if<double>(&value); number && !std::isfinite(*number)) {
        qCWarning(lcPlatform) << "Preference" << key << "not stored: the number is not finite";
        return false;
    }
    const auto found = m_values.find(key);
    // An identical value returns true without calling persist. Equality compares the held
    // alternative too, so replacing qint64 1 with double 1.0 still writes.
    if (found != m_values.end() && found->second == value)
        return true;
    // The change goes to a copy, so a refused persist leaves the current map as it was.
    Values next = m_values;
    next.insert_or_assign(key, value);
    return commit(std::move(next));
}

bool PreferencesStore::setString(const QString& key, const QString& value) {
    return setValue(key, PreferenceValue(value));
}

bool PreferencesStore::setInt(const QString& key, qint64 value) {
    return setValue(key, PreferenceValue(value));
}

bool PreferencesStore::setBool(const QString& key, bool value) {
    return setValue(key, PreferenceValue(value));
}

bool PreferencesStore::setDouble(const QString& key, double value) {
    return setValue(key, PreferenceValue(value));
}

bool PreferencesStore::remove(const QString& key) {
    // Removing an absent key succeeds without writing anything.
    if (!m_values.contains(key))
        return true;
    Values next = m_values;
    next.erase(key);
    return commit(std::move(next));
}

bool PreferencesStore::clear() {
    // Written even when already empty, so that clearing always leaves a valid file behind.
    return commit(Values{});
}

// next is taken by value and moved into m_values only after persist has accepted it.
bool PreferencesStore::commit(Values next) {
    if (!persist(next))
        return false;
    m_values = std::move(next);
    return true;
}

} // namespace zorvek
