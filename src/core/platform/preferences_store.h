#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <variant>

namespace zorvek {

using PreferenceValue = std::variant<bool, qint64, double, QString>;

// Per-user key-value settings. The values live in memory; a subclass decides how a change is made
// durable (persist), and a change that cannot be made durable is not applied, so memory never
// claims what a restart would not see. Getters are typed and strict: asking for an int where a
// string is stored answers nothing rather than a conversion. Use from one thread.
class PreferencesStore {
public:
    using Values = std::map<QString, PreferenceValue>;

    virtual ~PreferencesStore() = default;
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    std::optional<PreferenceValue> value(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;

    std::optional<QString> getString(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;

    // Each answers false, leaving the store unchanged, when the value cannot be kept (a NaN or
    // infinite double has no JSON form) or the change could not be written.
    bool setValue(const QString& key, const PreferenceValue& value);
    bool setString(const QString& key, const QString& value);
    bool setInt(const QString& key, qint64 value);
    bool setBool(const QString& key, bool value);
    bool setDouble(const QString& key, double value);
    bool remove(const QString& key);
    bool clear();

protected:
    explicit PreferencesStore(Values initial = {});

    // Makes `next` (the whole content after a change) durable; false rejects the change.
    virtual bool persist(const Values& next) = 0;

private:
    bool commit(Values next);

    Values m_values;
};

} // namespace zorvek
