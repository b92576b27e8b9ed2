#pragma once

#include "seed_document.h"
#include "store_records.h"

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zorvek::standin {

// The stand-in's SQLite file: accounts, their provider identities, albums (events) with their
// sections and settings, registered media and a few settings. Used on the event loop's thread
// only; the file is small and local, so statements run inline. Failures throw
// SQLite::Exception, which the router turns into a 500.
class StandinStore {
public:
    // Opens or creates the file and brings its schema up to date.
    explicit StandinStore(const QString& path);

    // Whether a seed has ever been applied to this file.
    bool isSeeded();
    // Replaces every account, identity, album and medium with the seed's, in one transaction.
    void applySeed(const SeedDocument& seed, qint64 nowMs);

    std::vector<AccountRecord> accounts();
    std::optional<AccountRecord> account(const QString& uid);
    bool setQuota(const QString& uid, std::optional<long long> limitBytes, long long usedBytes);
    // none: generate the profile from the account again.
    bool setProfileOverride(const QString& uid, const std::optional<std::string>& document);

    std::vector<IdentityRecord> identities(const QString& providerId);
    // By the provider's subject or by e-mail address.
    std::optional<IdentityRecord> identity(const QString& providerId, const QString& rawIdOrEmail);

    // Newest first. `limit` + 1 rows are read to tell whether another page follows.
    struct EventPage {
        std::vector<EventRecord> events;
        bool hasMore = false;
    };
    EventPage eventPage(const QString& uid, int offset, int limit);
    // Names containing `text` in any letter case, newest first, created at or before
    // `createdUntilMs` (the search index lags behind creation when the admin says so).
    std::vector<EventRecord> searchEvents(const QString& uid, const QString& text,
                                          qint64 createdUntilMs);
    std::vector<EventRecord> events(const QString& uid);
    std::optional<EventRecord> event(const QString& id);
    EventRecord createEvent(const QString& uid, const QString& name,
                            const std::optional<QString>& eventDate, qint64 nowMs);
    SectionRecord createSection(const QString& eventId, const QString& name,
                                const std::optional<QString>& description);

    EventSettingsRecord eventSettings(const QString& eventId);
    void setEventSettings(const QString& eventId, const EventSettingsRecord& settings);

    // Adds the medium and its size to the account's used storage, together.
    void registerMedia(const MediaRecord& media);
    std::vector<MediaRecord> media(const std::optional<QString>& uid,
                                   const std::optional<QString>& eventId);

    std::optional<std::string> setting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);

private:
    void migrate();
    std::vector<SectionRecord> sectionsOf(const QString& eventId);
    EventRecord readEvent(SQLite::Statement& statement);

    SQLite::Database m_db;
};

} // namespace zorvek::standin
