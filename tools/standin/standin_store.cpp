#include "standin_store.h"

#include "json.h"
#include "random_ids.h"

#include <SQLiteCpp/Transaction.h>

namespace zorvek::standin {

namespace {

constexpr int schemaVersion = 1;

std::string utf8(const QString& text) {
    return text.toStdString();
}

void bindText(SQLite::Statement& statement, int index, const QString& text) {
    statement.bind(index, utf8(text));
}

// nullopt binds SQL NULL, which lets one prepared statement serve both the present and the absent
// case.
void bindOptionalText(SQLite::Statement& statement, int index, const std::optional<QString>& text) {
    if (text)
        statement.bind(index, utf8(*text));
    else
        statement.bind(index);
}

QString text(SQLite::Statement& statement, int index) {
    return QString::fromStdString(statement.getColumn(index).getString());
}

// The NULL check comes first so that an absent value stays nullopt rather than turning into an
// empty string.
std::optional<QString> optionalText(SQLite::Statement& statement, int index) {
    if (statement.getColumn(index).isNull())
        return std::nullopt;
    return text(statement, index);
}

std::optional<long long> optionalInteger(SQLite::Statement& statement, int index) {
    if (statement.getColumn(index).isNull())
        return std::nullopt;
    return statement.getColumn(index).getInt64();
}

// LIKE with "%", "_" and the escape character itself taken literally.
std::string likePattern(const QString& text) {
    // Backslashes are doubled first; done later, the backslashes just added before % and _ would
    // be doubled too. For example "50%_off" becomes "%50\%\_off%", and empty text gives "%%",
    // which matches every name.
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    return utf8(u'%' + escaped + u'%');
}

// The order must match readAccount's indexes 0 to 9 and the placeholders in applySeed, which
// inserts profile_override (index 8) as NULL.
constexpr const char* accountColumns =
    "uid, email, display_name, disabled, gateway, default_resolution, quota_limit_bytes, "
    "quota_used_bytes, profile_override, created_at_ms";

// disabled and gateway are stored as 0/1 integers; a NULL quota limit becomes nullopt, and the
// override is kept as a raw std::string, not a QString.
AccountRecord readAccount(SQLite::Statement& statement) {
    return {.uid = text(statement, 0),
            .email = text(statement, 1),
            .displayName = text(statement, 2),
            .disabled = statement.getColumn(3).getInt() != 0,
            .gateway = statement.getColumn(4).getInt() != 0,
            .defaultUploadResolution = text(statement, 5),
            .quotaLimitBytes = optionalInteger(statement, 6),
            .quotaUsedBytes = statement.getColumn(7).getInt64(),
            .profileOverride = statement.getColumn(8).isNull()
                                   ? std::nullopt
                                   : std::optional(statement.getColumn(8).getString()),
            .createdAtMs = statement.getColumn(9).getInt64()};
}

// Expects provider_id, raw_id, email, display_name, uid in that order; a NULL uid becomes an empty
// QString, the same form applySeed turns back into NULL.
IdentityRecord readIdentity(SQLite::Statement& statement) {
    return {.providerId = text(statement, 0),
            .rawId = text(statement, 1),
            .email = text(statement, 2),
            .displayName = text(statement, 3),
            .uid = optionalText(statement, 4).value_or(QString())};
}

// The order must match readEvent's indexes and the insert placeholders in applySeed and
// createEvent.
constexpr const char* eventColumns = "id, uid, name, event_date, client_name, created_at_ms";

// The order must match the indexes read in media() and the ten placeholders in registerMedia.
constexpr const char* mediaColumns =
    "id, uid, event_id, section_id, s3_link, bucket, source, original_filename, size_bytes, "
    "created_at_ms";

} // namespace

StandinStore::StandinStore(const QString& path)
    : m_db(utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE) {
    m_db.exec("PRAGMA foreign_keys = ON");
    migrate();
}

void StandinStore::migrate() {
    const int version = m_db.execAndGet("PRAGMA user_version").getInt();
    if (version >= schemaVersion)
        return;
    // Table creation and the version bump commit together; if any statement throws, the rollback
    // leaves user_version at 0, so the next open tries the whole schema again.
    SQLite::Transaction transaction(m_db);
    // events_by_owner follows the (uid, created_at_ms DESC) filter and order that eventPage,
    // events and searchEvents use.
    m_db.exec(R"sql(
        CREATE TABLE accounts (
            uid TEXT PRIMARY KEY,
            email TEXT NOT NULL,
            display_name TEXT NOT NULL,
            disabled INTEGER NOT NULL,
            gateway INTEGER NOT NULL,
            default_resolution TEXT NOT NULL,
            quota_limit_bytes INTEGER,
            quota_used_bytes INTEGER NOT NULL,
            profile_override TEXT,
            created_at_ms INTEGER NOT NULL);
        CREATE TABLE identities (
            provider_id TEXT NOT NULL,
            raw_id TEXT NOT NULL,
            email TEXT NOT NULL,
            display_name TEXT NOT NULL,
            uid TEXT REFERENCES accounts(uid) ON DELETE CASCADE,
            PRIMARY KEY (provider_id, raw_id));
        CREATE TABLE events (
            id TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            name TEXT NOT NULL,
            event_date TEXT,
            client_name TEXT,
            created_at_ms INTEGER NOT NULL);
        CREATE INDEX events_by_owner ON events(uid, created_at_ms DESC);
        CREATE TABLE sections (
            id TEXT PRIMARY KEY,
            event_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
            name TEXT NOT NULL,
            description TEXT,
            position INTEGER NOT NULL);
        CREATE TABLE event_settings (
            event_id TEXT PRIMARY KEY REFERENCES events(id) ON DELETE CASCADE,
            upload_resolution TEXT NOT NULL,
            raw_data TEXT);
        CREATE TABLE media (
            id TEXT PRIMARY KEY,
            uid TEXT NOT NULL REFERENCES accounts(uid) ON DELETE CASCADE,
            event_id TEXT NOT NULL REFERENCES events(id) ON DELETE CASCADE,
            section_id TEXT NOT NULL,
            s3_link TEXT NOT NULL,
            bucket TEXT NOT NULL,
            source TEXT NOT NULL,
            original_filename TEXT NOT NULL,
            size_bytes INTEGER NOT NULL,
            created_at_ms INTEGER NOT NULL);
        CREATE TABLE settings (
            key TEXT PRIMARY KEY,
            value TEXT NOT NULL);
    )sql");
    // Written last inside the transaction, so the version only changes once every table exists.
    m_db.exec("PRAGMA user_version = " + std::to_string(schemaVersion));
    transaction.commit();
}

// Only the "seeded" key is checked; applySeed writes it last, after all other rows.
bool StandinStore::isSeeded() {
    return setting("seeded").has_value();
}

void StandinStore::applySeed(const SeedDocument& seed, qint64 nowMs) {
    SQLite::Transaction transaction(m_db);
    // Children are deleted before their parents so no row is left pointing at a removed parent;
    // settings is emptied too, so the page size, release and seeded marker are all rewritten.
    m_db.exec("DELETE FROM media; DELETE FROM event_settings; DELETE FROM sections; "
              "DELETE FROM events; DELETE FROM identities; DELETE FROM accounts; "
              "DELETE FROM settings;");

    // Each statement is prepared once and reused through reset() for every row; every placeholder
    // is bound again on each pass, so nothing from the previous row leaks into the next.
    SQLite::Statement insertAccount(m_db, std::string("INSERT INTO accounts (") + accountColumns +
                                              ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)");
    SQLite::Statement insertEvent(m_db, std::string("INSERT INTO events (") + eventColumns +
                                            ") VALUES (?, ?, ?, ?, ?, ?)");
    SQLite::Statement insertSection(
        m_db, "INSERT INTO sections (id, event_id, name, description, position) "
              "VALUES (?, ?, ?, ?, ?)");
    SQLite::Statement insertSettings(
        m_db, "INSERT INTO event_settings (event_id, upload_resolution) VALUES (?, ?)");
    SQLite::Statement insertIdentity(
        m_db, "INSERT INTO identities (provider_id, raw_id, email, display_name, uid) "
              "VALUES (?, ?, ?, ?, ?)");

    for (const SeedAccount& account : seed.accounts) {
        insertAccount.reset();
        bindText(insertAccount, 1, account.uid);
        bindText(insertAccount, 2, account.email);
        bindText(insertAccount, 3, account.displayName);
        insertAccount.bind(4, account.disabled ? 1 : 0);
        insertAccount.bind(5, account.gateway ? 1 : 0);
        bindText(insertAccount, 6, account.defaultUploadResolution);
        // A missing quota limit is stored as NULL, which readAccount turns back into nullopt.
        if (account.quotaLimitBytes)
            insertAccount.bind(7, static_cast<int64_t>(*account.quotaLimitBytes));
        else
            insertAccount.bind(7);
        insertAccount.bind(8, static_cast<int64_t>(account.quotaUsedBytes));
        insertAccount.bind(9, static_cast<int64_t>(nowMs));
        insertAccount.exec();

        // The seed lists albums newest first; one second apart keeps that order stable.
        qint64 createdAtMs = nowMs;
        for (const SeedAlbum& album : account.albums) {
            insertEvent.reset();
            bindText(insertEvent, 1, album.id);
            bindText(insertEvent, 2, account.uid);
            bindText(insertEvent, 3, album.name);
            bindOptionalText(insertEvent, 4, album.eventDate);
            bindOptionalText(insertEvent, 5, album.clientName);
            insertEvent.bind(6, static_cast<int64_t>(createdAtMs));
            insertEvent.exec();
            // With nowMs 1,000,000 the first album gets 1,000,000 and the second 999,000, so
            // ordering by created_at_ms DESC returns them in seed order.
            createdAtMs -= 1000;

            // Positions restart at 1 for each album and follow the seed's order; createSection
            // later continues from the highest one.
            int position = 1;
            for (const SeedSection& section : album.sections) {
                insertSection.reset();
                bindText(insertSection, 1, section.id);
                bindText(insertSection, 2, album.id);
                bindText(insertSection, 3, section.name);
                bindOptionalText(insertSection, 4, section.description);
                insertSection.bind(5, position++);
                insertSection.exec();
            }
            // Every seeded album gets its settings row with raw_data left NULL.
            insertSettings.reset();
            bindText(insertSettings, 1, album.id);
            bindText(insertSettings, 2, album.uploadResolution);
            insertSettings.exec();
        }
    }

    for (const SeedIdentity& identity : seed.identities) {
        insertIdentity.reset();
        bindText(insertIdentity, 1, identity.providerId);
        bindText(insertIdentity, 2, identity.rawId);
        bindText(insertIdentity, 3, identity.email);
        bindText(insertIdentity, 4, identity.displayName);
        // An empty uid is stored as NULL so that an unlinked identity still satisfies the
        // reference to accounts.
        bindOptionalText(insertIdentity, 5,
                         identity.uid.isEmpty() ? std::nullopt : std::optional(identity.uid));
        insertIdentity.exec();
    }

    // Settings values are text: the page size as digits and the release as JSON, with releaseNotes
    // left out entirely when the seed has none.
    setSetting("pageSize", std::to_string(seed.pageSize));
    Json release = {{"versionName", utf8(seed.release.versionName)},
                    {"versionCode", seed.release.versionCode}};
    if (seed.release.releaseNotes)
        release["releaseNotes"] = utf8(*seed.release.releaseNotes);
    setSetting("release", release.dump());
    // Written last and holding nowMs; isSeeded looks only at this key.
    setSetting("seeded", std::to_string(nowMs));
    transaction.commit();
}

std::vector<AccountRecord> StandinStore::accounts() {
    SQLite::Statement query(m_db, std::string("SELECT ") + accountColumns +
                                      " FROM accounts ORDER BY uid");
    std::vector<AccountRecord> result;
    while (query.executeStep())
        result.push_back(readAccount(query));
    return result;
}

// nullopt when no account has this uid.
std::optional<AccountRecord> StandinStore::account(const QString& uid) {
    SQLite::Statement query(m_db, std::string("SELECT ") + accountColumns +
                                      " FROM accounts WHERE uid = ?");
    bindText(query, 1, uid);
    if (!query.executeStep())
        return std::nullopt;
    return readAccount(query);
}

// exec returns the number of changed rows, so false means that no account has this uid; a nullopt
// limit stores NULL.
bool StandinStore::setQuota(const QString& uid, std::optional<long long> limitBytes,
                            long long usedBytes) {
    SQLite::Statement update(
        m_db, "UPDATE accounts SET quota_limit_bytes = ?, quota_used_bytes = ? WHERE uid = ?");
    if (limitBytes)
        update.bind(1, static_cast<int64_t>(*limitBytes));
    else
        update.bind(1);
    update.bind(2, static_cast<int64_t>(usedBytes));
    bindText(update, 3, uid);
    return update.exec() > 0;
}

// Same row-count result as setQuota; nullopt stores NULL, which clears the override.
bool StandinStore::setProfileOverride(const QString& uid,
                                      const std::optional<std::string>& document) {
    SQLite::Statement update(m_db, "UPDATE accounts SET profile_override = ? WHERE uid = ?");
    if (document)
        update.bind(1, *document);
    else
        update.bind(1);
    bindText(update, 2, uid);
    return update.exec() > 0;
}

// Unlinked identities are included, each with an empty uid, sorted by e-mail address.
std::vector<IdentityRecord> StandinStore::identities(const QString& providerId) {
    SQLite::Statement query(m_db, "SELECT provider_id, raw_id, email, display_name, uid "
                                  "FROM identities WHERE provider_id = ? ORDER BY email");
    bindText(query, 1, providerId);
    std::vector<IdentityRecord> result;
    while (query.executeStep())
        result.push_back(readIdentity(query));
    return result;
}

// Matches the raw id exactly or the e-mail ignoring case; "ORDER BY raw_id = ? DESC" puts an exact
// raw-id match ahead of an e-mail match, and LIMIT 1 keeps just that row.
std::optional<IdentityRecord> StandinStore::identity(const QString& providerId,
                                                     const QString& rawIdOrEmail) {
    SQLite::Statement query(m_db, "SELECT provider_id, raw_id, email, display_name, uid "
                                  "FROM identities WHERE provider_id = ? AND "
                                  "(raw_id = ? OR lower(email) = lower(?)) ORDER BY raw_id = ? "
                                  "DESC LIMIT 1");
    bindText(query, 1, providerId);
    bindText(query, 2, rawIdOrEmail);
    bindText(query, 3, rawIdOrEmail);
    bindText(query, 4, rawIdOrEmail);
    if (!query.executeStep())
        return std::nullopt;
    return readIdentity(query);
}

// This is a member rather than a free helper because it runs sectionsOf on the same connection for
// every event it reads.
EventRecord StandinStore::readEvent(SQLite::Statement& statement) {
    EventRecord event{.id = text(statement, 0),
                      .uid = text(statement, 1),
                      .name = text(statement, 2),
                      .eventDate = optionalText(statement, 3),
                      .clientName = optionalText(statement, 4),
                      .createdAtMs = statement.getColumn(5).getInt64()};
    event.sections = sectionsOf(event.id);
    return event;
}

// Sorted by position, with id breaking ties.
std::vector<SectionRecord> StandinStore::sectionsOf(const QString& eventId) {
    SQLite::Statement query(m_db, "SELECT id, event_id, name, description, position "
                                  "FROM sections WHERE event_id = ? ORDER BY position, id");
    bindText(query, 1, eventId);
    std::vector<SectionRecord> result;
    while (query.executeStep()) {
        result.push_back({.id = text(query, 0),
                          .eventId = text(query, 1),
                          .name = text(query, 2),
                          .description = optionalText(query, 3),
                          .order = query.getColumn(4).getInt()});
    }
    return result;
}

// With limit 20, a 21st row means another page exists: it is dropped and hasMore is set, while
// exactly 20 rows leave hasMore false. Ordering by id after created_at_ms keeps the row order
// fixed when timestamps tie, so offsets do not skip or repeat rows.
StandinStore::EventPage StandinStore::eventPage(const QString& uid, int offset, int limit) {
    SQLite::Statement query(m_db, std::string("SELECT ") + eventColumns +
                                      " FROM events WHERE uid = ? "
                                      "ORDER BY created_at_ms DESC, id LIMIT ? OFFSET ?");
    bindText(query, 1, uid);
    query.bind(2, limit + 1);
    query.bind(3, offset);
    EventPage page;
    while (query.executeStep())
        page.events.push_back(readEvent(query));
    if (page.events.size() > static_cast<std::size_t>(limit)) {
        page.events.pop_back();
        page.hasMore = true;
    }
    return page;
}

std::vector<EventRecord> StandinStore::searchEvents(const QString& uid, const QString& text,
                                                    qint64 createdUntilMs) {
    // Both sides are lower-cased, and ESCAPE '\' matches the escaping done by likePattern, so %
    // and _ in the search text are matched literally.
    SQLite::Statement query(m_db, std::string("SELECT ") + eventColumns +
                                      " FROM events WHERE uid = ? AND created_at_ms <= ? AND "
                                      "lower(name) LIKE lower(?) ESCAPE '\\' "
                                      "ORDER BY created_at_ms DESC, id");
    bindText(query, 1, uid);
    query.bind(2, static_cast<int64_t>(createdUntilMs));
    query.bind(3, likePattern(text));
    std::vector<EventRecord> result;
    while (query.executeStep())
        result.push_back(readEvent(query));
    return result;
}

// Every event of the account, newest first, without paging.
std::vector<EventRecord> StandinStore::events(const QString& uid) {
    SQLite::Statement query(m_db, std::string("SELECT ") + eventColumns +
                                      " FROM events WHERE uid = ? ORDER BY created_at_ms DESC, id");
    bindText(query, 1, uid);
    std::vector<EventRecord> result;
    while (query.executeStep())
        result.push_back(readEvent(query));
    return result;
}

std::optional<EventRecord> StandinStore::event(const QString& id) {
    SQLite::Statement query(m_db,
                            std::string("SELECT ") + eventColumns + " FROM events WHERE id = ?");
    bindText(query, 1, id);
    if (!query.executeStep())
        return std::nullopt;
    return readEvent(query);
}

// The owner is read before the transaction only to pick the default size. An unknown uid makes the
// insert throw, because events.uid references accounts with foreign keys on, and the transaction
// then rolls back.
EventRecord StandinStore::createEvent(const QString& uid, const QString& name,
                                      const std::optional<QString>& eventDate, qint64 nowMs) {
    const std::optional<AccountRecord> owner = account(uid);
    // clientName is left unset here and inserted as NULL.
    EventRecord event{.id = newObjectId(),
                      .uid = uid,
                      .name = name,
                      .eventDate = eventDate,
                      .createdAtMs = nowMs};
    SQLite::Transaction transaction(m_db);
    SQLite::Statement insert(m_db, std::string("INSERT INTO events (") + eventColumns +
                                       ") VALUES (?, ?, ?, ?, NULL, ?)");
    bindText(insert, 1, event.id);
    bindText(insert, 2, uid);
    bindText(insert, 3, name);
    bindOptionalText(insert, 4, eventDate);
    insert.bind(5, static_cast<int64_t>(nowMs));
    insert.exec();
    // A new album starts with the account's default size.
    setEventSettings(event.id, {.uploadResolution = owner ? owner->defaultUploadResolution
                                                          : QStringLiteral("large")});
    // The event and its settings row commit together, so an event is never left without settings.
    transaction.commit();
    return event;
}

// The next position is the highest existing one plus 1, or 1 when the event has no sections, so
// positions 1, 2 and 5 give 6.
SectionRecord StandinStore::createSection(const QString& eventId, const QString& name,
                                          const std::optional<QString>& description) {
    SQLite::Statement next(
        m_db, "SELECT COALESCE(MAX(position), 0) + 1 FROM sections WHERE event_id = ?");
    bindText(next, 1, eventId);
    // An aggregate query always yields exactly one row, so the step result is not checked.
    next.executeStep();
    SectionRecord section{.id = newObjectId(),
                          .eventId = eventId,
                          .name = name,
                          .description = description,
                          .order = next.getColumn(0).getInt()};
    SQLite::Statement insert(m_db, "INSERT INTO sections (id, event_id, name, description, "
                                   "position) VALUES (?, ?, ?, ?, ?)");
    bindText(insert, 1, section.id);
    bindText(insert, 2, eventId);
    bindText(insert, 3, name);
    bindOptionalText(insert, 4, description);
    insert.bind(5, section.order);
    insert.exec();
    return section;
}

EventSettingsRecord StandinStore::eventSettings(const QString& eventId) {
    SQLite::Statement query(
        m_db, "SELECT upload_resolution, raw_data FROM event_settings WHERE event_id = ?");
    bindText(query, 1, eventId);
    // Without a settings row, a default-constructed record is returned instead of nullopt.
    if (!query.executeStep())
        return {};
    return {.uploadResolution = text(query, 0),
            .rawData = query.getColumn(1).isNull() ? std::nullopt
                                                   : std::optional(query.getColumn(1).getString())};
}

void StandinStore::setEventSettings(const QString& eventId, const EventSettingsRecord& settings) {
    // On conflict both columns are replaced, so a nullopt rawData clears any stored value to NULL.
    SQLite::Statement upsert(m_db, "INSERT INTO event_settings (event_id, upload_resolution, "
                                   "raw_data) VALUES (?, ?, ?) ON CONFLICT(event_id) DO UPDATE "
                                   "SET upload_resolution = excluded.upload_resolution, "
                                   "raw_data = excluded.raw_data");
    bindText(upsert, 1, eventId);
    bindText(upsert, 2, settings.uploadResolution);
    if (settings.rawData)
        upsert.bind(3, *settings.rawData);
    else
        upsert.bind(3);
    upsert.exec();
}

void StandinStore::registerMedia(const MediaRecord& media) {
    // The insert and the quota increment commit together; if the insert throws, for example on a
    // duplicate id, the used bytes are left unchanged.
    SQLite::Transaction transaction(m_db);
    SQLite::Statement insert(m_db, std::string("INSERT INTO media (") + mediaColumns +
                                       ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bindText(insert, 1, media.id);
    bindText(insert, 2, media.uid);
    bindText(insert, 3, media.eventId);
    bindText(insert, 4, media.sectionId);
    bindText(insert, 5, media.s3Link);
    bindText(insert, 6, media.bucket);
    bindText(insert, 7, media.source);
    bindText(insert, 8, media.originalFilename);
    insert.bind(9, static_cast<int64_t>(media.sizeBytes));
    insert.bind(10, static_cast<int64_t>(media.createdAtMs));
    insert.exec();
    SQLite::Statement used(
        m_db, "UPDATE accounts SET quota_used_bytes = quota_used_bytes + ? WHERE uid = ?");
    used.bind(1, static_cast<int64_t>(media.sizeBytes));
    bindText(used, 2, media.uid);
    used.exec();
    transaction.commit();
}

std::vector<MediaRecord> StandinStore::media(const std::optional<QString>& uid,
                                             const std::optional<QString>& eventId) {
    // Each of the numbered parameters ?1 and ?2 is used twice, and binding NULL switches off that
    // filter: a uid with no eventId returns all of that account's media, oldest first.
    SQLite::Statement query(m_db, std::string("SELECT ") + mediaColumns +
                                      " FROM media WHERE (?1 IS NULL OR uid = ?1) AND "
                                      "(?2 IS NULL OR event_id = ?2) ORDER BY created_at_ms, id");
    bindOptionalText(query, 1, uid);
    bindOptionalText(query, 2, eventId);
    std::vector<MediaRecord> result;
    while (query.executeStep()) {
        result.push_back({.id = text(query, 0),
                          .uid = text(query, 1),
                          .eventId = text(query, 2),
                          .sectionId = text(query, 3),
                          .s3Link = text(query, 4),
                          .bucket = text(query, 5),
                          .source = text(query, 6),
                          .originalFilename = text(query, 7),
                          .sizeBytes = query.getColumn(8).getInt64(),
                          .createdAtMs = query.getColumn(9).getInt64()});
    }
    return result;
}

// nullopt when the key is absent.
std::optional<std::string> StandinStore::setting(const std::string& key) {
    SQLite::Statement query(m_db, "SELECT value FROM settings WHERE key = ?");
    query.bind(1, key);
    if (!query.executeStep())
        return std::nullopt;
    return query.getColumn(0).getString();
}

// Inserts the key or overwrites its value, so writing it twice leaves a single row.
void StandinStore::setSetting(const std::string& key, const std::string& value) {
    SQLite::Statement upsert(m_db, "INSERT INTO settings (key, value) VALUES (?, ?) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, key);
    upsert.bind(2, value);
    upsert.exec();
}

} // namespace zorvek::standin
