#pragma once

#include "core/platform/preferences_store.h"

namespace zorvek {

// Preferences kept in one JSON object on disk, read once when constructed and rewritten whole,
// atomically and with owner-only access, on every change.
//
// A file that cannot be read or is not such an object is renamed aside (".corrupt-<time>") and
// the store starts empty with a warning; if even that rename fails, the store refuses to write so
// that the only copy is never overwritten.
class JsonPreferencesStore final : public PreferencesStore {
public:
    explicit JsonPreferencesStore(QString filePath);

    const QString& filePath() const { return m_path; }
    // Where an unusable file was moved when the store was opened; empty when none was.
    const QString& setAsidePath() const { return m_setAsidePath; }

protected:
    bool persist(const Values& next) override;

private:
    struct Loaded {
        Values values;
        QString setAsidePath;
        bool writable = true;
    };

    JsonPreferencesStore(QString filePath, Loaded loaded);
    static Loaded load(const QString& path);

    QString m_path;
    QString m_setAsidePath;
    bool m_writable;
};

} // namespace zorvek
