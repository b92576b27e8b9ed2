/*
 * Loads preferences from a JSON file once, before the base store is built, and saves the whole set
 * on every change. load() reads and checks the file; an unusable one is renamed aside, or, if that
 * fails, the store is marked unwritable. The delegating constructor hands the loaded values to
 * PreferencesStore and keeps the set-aside path and writability. persist() refuses while
 * unwritable and otherwise replaces the file through QSaveFile with owner-only permissions.
 */
#include "core/platform/json_preferences_store.h"

#include "core/platform/app_paths.h"
#include "core/platform/platform_log.h"
#include "core/platform/preferences_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>
#include <variant>

namespace zorvek {

namespace {

// Preferences are a few hundred bytes; anything far larger is not a file this program wrote.
constexpr qint64 maxFileSize = 16 * 1024 * 1024;

// Builds "<path>.corrupt-<UTC stamp>"; when that already exists, as after two set-asides in one
// second, "-1", "-2" and so on are tried until one is free.
QString freeSetAsideName(const QString& path) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".corrupt-") + stamp;
    QString candidate = base;
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

} // namespace

// load() runs first so its values can go straight into the PreferencesStore base.
JsonPreferencesStore::JsonPreferencesStore(QString filePath)
    : JsonPreferencesStore(filePath, load(filePath)) {}

JsonPreferencesStore::JsonPreferencesStore(QString filePath, Loaded loaded)
    : PreferencesStore(std::move(loaded.values))
    , m_path(std::move(filePath))
    , m_setAsidePath(std::move(loaded.setAsidePath))
    , m_writable(loaded.writable) {}

JsonPreferencesStore::Loaded JsonPreferencesStore::load(const QString& path) {
    Loaded loaded;
    QFile file(path);
    // A missing file gives an empty, writable store with no set-aside path.
    if (!file.exists())
        return loaded;

    std::optional<QString> problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    } else if (file.size() > maxFileSize) {
        problem = QStringLiteral("it is %1 bytes long").arg(file.size());
    } else {
        const QByteArray bytes = file.readAll();
        // An empty file holds no preferences; it is not worth a warning.
        if (!bytes.isEmpty()) {
            auto read = preferencesFile::read(bytes);
            if (auto* values = std::get_if<Values>(&read))
                loaded.values = std::move(*values);
            else
                problem = std::get<QString>(std::move(read));
        }
    }
    // The file is closed before it is renamed below.
    file.close();
    if (!problem)
        return loaded;

    loaded.values.clear();
    const QString aside = freeSetAsideName(path);
    // After a successful rename the store stays writable, so the next change creates a fresh file
    // at the original path.
    if (QFile::rename(path, aside)) {
        loaded.setAsidePath = aside;
        qCWarning(lcPlatform).noquote() << "Preferences file" << path << "ignored because"
                                        << *problem << "- starting empty; it was moved to" << aside;
    } else {
        // While unwritable, persist() refuses every change, leaving the unreadable file as the
        // only copy.
        loaded.writable = false;
        qCWarning(lcPlatform).noquote()
            << "Preferences file" << path << "ignored because" << *problem
            << "- it could not be moved aside, so changes will not be saved over it";
    }
    return loaded;
}

bool JsonPreferencesStore::persist(const Values& next) {
    if (!m_writable) {
        qCWarning(lcPlatform).noquote()
            << "Preferences not saved: the unreadable file" << m_path << "is kept as it is";
        return false;
    }

    const QByteArray text = preferencesFile::write(next);

    // The folder must exist before QSaveFile can create its temporary file in it.
    const QString folder = QFileInfo(m_path).path();
    if (!makePrivateFolder(folder)) {
        qCWarning(lcPlatform).noquote()
            << "Preferences not saved: cannot create the folder" << folder;
        return false;
    }
    // QSaveFile writes to a temporary file and commit() moves it over m_path, so a failure part
    // way leaves the previous file intact.
    QSaveFile file(m_path);
    // Owner-only before the first byte is written; tokens are among these values.
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                       file.write(text) == text.size() && file.commit();
    if (!saved) {
        qCWarning(lcPlatform).noquote()
            << "Preferences not saved to" << m_path << "-" << file.errorString();
        // Discards the temporary file so nothing half-written remains.
        file.cancelWriting();
    }
    return saved;
}

} // namespace zorvek
