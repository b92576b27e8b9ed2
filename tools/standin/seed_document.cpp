/*
 * Turns a parsed JSON seed into a SeedDocument, checking each member's type and rejecting
 * duplicate ids. fromFile reads and parses the file, fromJson runs read(), and every check on the
 * way calls fail, which throws a SeedError whose message starts with a location path such as
 * "accounts[0].albums[2]"; fromJson catches it and returns that message instead of a document. The
 * small readers treat a missing or null member as absent and a wrong type as an error. read keeps
 * sets of uids, album ids, section ids and identity keys across the whole document, so each id
 * must be unique in the whole seed, not only within one account.
 */
#include "seed_document.h"

#include <QFile>
#include <QSet>

#include <stdexcept>

namespace zorvek::standin {

namespace {

// Thrown inside fromJson to end the read at the first bad member; caught there.
struct SeedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// With an empty location the message is the bare text, so a top-level error reads "a seed is a
// JSON object" with no leading ": ".
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw SeedError((where.isEmpty() ? what : where + QStringLiteral(": ") + what).toStdString());
}

// An empty string counts as missing, so "" fails just like an absent member, a null or a number.
QString requiredText(const Json& object, const char* name, const QString& where) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string() || it->get<std::string>().empty())
        fail(where, QStringLiteral("\"%1\" must be a non-empty text").arg(QString::fromUtf8(name)));
    return QString::fromStdString(it->get<std::string>());
}

// Missing and null both give nullopt, while an empty string comes back as an empty text rather
// than nullopt.
std::optional<QString> optionalText(const Json& object, const char* name, const QString& where) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        fail(where, QStringLiteral("\"%1\" must be a text").arg(QString::fromUtf8(name)));
    return QString::fromStdString(it->get<std::string>());
}

// An absent or null member means false; any non-boolean, such as the string "true", fails.
bool optionalFlag(const Json& object, const char* name, const QString& where) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return false;
    if (!it->is_boolean())
        fail(where, QStringLiteral("\"%1\" must be true or false").arg(QString::fromUtf8(name)));
    return it->get<bool>();
}

// Floats and negative numbers fail, so 1.5 and -1 are both rejected with the same message; absent
// or null gives nullopt.
std::optional<long long> optionalCount(const Json& object, const char* name, const QString& where) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number_integer() || it->get<long long>() < 0)
        fail(where, QStringLiteral("\"%1\" must be a whole number of at least 0")
                        .arg(QString::fromUtf8(name)));
    return it->get<long long>();
}

// An absent or null member falls back to "large", matching the struct defaults; a given value must
// be one of the exact, case-sensitive names, so "Large" fails.
QString resolution(const Json& object, const char* name, const QString& where) {
    const std::optional<QString> value = optionalText(object, name, where);
    if (!value)
        return QStringLiteral("large");
    if (!isResolutionName(*value))
        fail(where, QStringLiteral("\"%1\" must be one of original, large, medium, small, mini")
                        .arg(QString::fromUtf8(name)));
    return *value;
}

// Returns a reference to a static empty array for an absent or null list, so callers can loop over
// every list the same way and the reference stays valid after return.
const Json& arrayMember(const Json& object, const char* name, const QString& where) {
    static const Json empty = Json::array();
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return empty;
    if (!it->is_array())
        fail(where, QStringLiteral("\"%1\" must be a list").arg(QString::fromUtf8(name)));
    return *it;
}

// Each section's location extends the album's, giving messages such as
// "accounts[0].albums[2].sections[1]: ...". Section id uniqueness is checked by read, not here.
SeedAlbum readAlbum(const Json& object, const QString& where) {
    if (!object.is_object())
        fail(where, QStringLiteral("an album must be an object"));
    SeedAlbum album{.id = requiredText(object, "id", where),
                    .name = requiredText(object, "name", where),
                    .eventDate = optionalText(object, "eventDate", where),
                    .clientName = optionalText(object, "clientName", where),
                    .uploadResolution = resolution(object, "uploadResolution", where)};
    const Json& sections = arrayMember(object, "sections", where);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const QString at = where + QStringLiteral(".sections[%1]").arg(i);
        if (!sections[i].is_object())
            fail(at, QStringLiteral("a section must be an object"));
        // Designated initializers run in order, so a section missing both members reports "id"
        // first.
        album.sections.push_back({.id = requiredText(sections[i], "id", at),
                                  .name = requiredText(sections[i], "name", at),
                                  .description = optionalText(sections[i], "description", at)});
    }
    return album;
}

// Email and displayName default to empty here; read fills them from the owning account or demands
// an email, depending on where the identity is listed.
SeedIdentity readIdentity(const Json& object, const QString& where) {
    if (!object.is_object())
        fail(where, QStringLiteral("an identity must be an object"));
    SeedIdentity identity{.providerId = requiredText(object, "providerId", where),
                          .rawId = requiredText(object, "rawId", where)};
    // Only these two provider ids are accepted, compared exactly.
    if (identity.providerId != u"google.com" && identity.providerId != u"apple.com")
        fail(where, QStringLiteral("\"providerId\" must be google.com or apple.com"));
    identity.email = optionalText(object, "email", where).value_or(QString());
    identity.displayName = optionalText(object, "displayName", where).value_or(QString());
    return identity;
}

SeedDocument read(const Json& document) {
    if (!document.is_object())
        fail({}, QStringLiteral("a seed is a JSON object"));
    SeedDocument seed;
    QSet<QString> uids;
    QSet<QString> albumIds;
    QSet<QString> sectionIds;
    QSet<QString> identityKeys;
    // The key joins provider and rawId, so the same rawId under google.com and apple.com is two
    // identities. One set serves both the account providers and the top-level list, so an identity
    // repeated across them also fails.
    const auto addIdentity = [&](SeedIdentity identity, const QString& where) {
        const QString key = identity.providerId + u'/' + identity.rawId;
        if (identityKeys.contains(key))
            fail(where, QStringLiteral("the identity %1 is listed twice").arg(key));
        identityKeys.insert(key);
        seed.identities.push_back(std::move(identity));
    };

    // The empty location makes a wrong type read "\"accounts\" must be a list" with no prefix.
    const Json& accounts = arrayMember(document, "accounts", {});
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const QString where = QStringLiteral("accounts[%1]").arg(i);
        const Json& object = accounts[i];
        if (!object.is_object())
            fail(where, QStringLiteral("an account must be an object"));
        SeedAccount account{.uid = requiredText(object, "uid", where),
                            .email = requiredText(object, "email", where)};
        // The uid is checked for duplicates before the optional members are read, so a repeated
        // uid is reported even if later members are also wrong.
        if (uids.contains(account.uid))
            fail(where, QStringLiteral("the uid %1 is used twice").arg(account.uid));
        uids.insert(account.uid);
        account.displayName = optionalText(object, "displayName", where).value_or(QString());
        account.disabled = optionalFlag(object, "disabled", where);
        account.gateway = optionalFlag(object, "gateway", where);
        account.defaultUploadResolution = resolution(object, "defaultUploadResolution", where);

        // Without a quota object the limit stays nullopt (unlimited) and used stays 0; a quota
        // without limitBytes is also unlimited.
        if (const auto quota = object.find("quota"); quota != object.end() && !quota->is_null()) {
            const QString at = where + QStringLiteral(".quota");
            if (!quota->is_object())
                fail(at, QStringLiteral("a quota must be an object"));
            account.quotaLimitBytes = optionalCount(*quota, "limitBytes", at);
            account.quotaUsedBytes = optionalCount(*quota, "usedBytes", at).value_or(0);
        }

        const Json& albums = arrayMember(object, "albums", where);
        for (std::size_t j = 0; j < albums.size(); ++j) {
            const QString at = where + QStringLiteral(".albums[%1]").arg(j);
            SeedAlbum album = readAlbum(albums[j], at);
            // The album is read fully first, so a malformed album reports its own error before any
            // duplicate-id error.
            if (albumIds.contains(album.id))
                fail(at, QStringLiteral("the album id %1 is used twice").arg(album.id));
            albumIds.insert(album.id);
            // Section ids are checked against every section seen so far in all accounts; a
            // duplicate is reported at the album's location, not the section's.
            for (const SeedSection& section : album.sections) {
                if (sectionIds.contains(section.id))
                    fail(at, QStringLiteral("the section id %1 is used twice").arg(section.id));
                sectionIds.insert(section.id);
            }
            account.albums.push_back(std::move(album));
        }

        const Json& providers = arrayMember(object, "providers", where);
        for (std::size_t j = 0; j < providers.size(); ++j) {
            const QString at = where + QStringLiteral(".providers[%1]").arg(j);
            SeedIdentity identity = readIdentity(providers[j], at);
            // An identity listed under an account is attached to it and takes the account's email
            // and display name when it gives none.
            identity.uid = account.uid;
            if (identity.email.isEmpty())
                identity.email = account.email;
            if (identity.displayName.isEmpty())
                identity.displayName = account.displayName;
            addIdentity(std::move(identity), at);
        }
        seed.accounts.push_back(std::move(account));
    }

    // Top-level identities keep an empty uid, so they belong to no account and must bring their
    // own email.
    const Json& identities = arrayMember(document, "oauthIdentities", {});
    for (std::size_t i = 0; i < identities.size(); ++i) {
        const QString where = QStringLiteral("oauthIdentities[%1]").arg(i);
        SeedIdentity identity = readIdentity(identities[i], where);
        if (identity.email.isEmpty())
            fail(where, QStringLiteral("\"email\" must be a non-empty text"));
        addIdentity(std::move(identity), where);
    }

    if (const auto gateway = document.find("gateway");
        gateway != document.end() && !gateway->is_null()) {
        if (!gateway->is_object())
            fail(QStringLiteral("gateway"), QStringLiteral("must be an object"));
        const std::optional<long long> pageSize =
            optionalCount(*gateway, "pageSize", QStringLiteral("gateway"));
        // optionalCount has already rejected negatives, so this catches 0 and anything above 100;
        // an absent pageSize keeps the default of 10.
        if (pageSize && (*pageSize < 1 || *pageSize > 100))
            fail(QStringLiteral("gateway"), QStringLiteral("\"pageSize\" must be from 1 to 100"));
        // The range check keeps the value within int before the cast.
        seed.pageSize = static_cast<int>(pageSize.value_or(seed.pageSize));
    }

    // An absent or null release keeps the defaults; a present one must give both versionName and
    // versionCode.
    if (const auto release = document.find("release");
        release != document.end() && !release->is_null()) {
        const QString where = QStringLiteral("release");
        if (!release->is_object())
            fail(where, QStringLiteral("must be an object"));
        seed.release.versionName = requiredText(*release, "versionName", where);
        // A missing versionCode gets the same message a negative one gets from optionalCount.
        const std::optional<long long> code = optionalCount(*release, "versionCode", where);
        if (!code)
            fail(where, QStringLiteral("\"versionCode\" must be a whole number of at least 0"));
        seed.release.versionCode = *code;
        seed.release.releaseNotes = optionalText(*release, "releaseNotes", where);
    }
    return seed;
}

} // namespace

// Exact, case-sensitive comparison against the five names.
bool isResolutionName(const QString& name) {
    return name == u"original" || name == u"large" || name == u"medium" || name == u"small" ||
           name == u"mini";
}

// Only SeedError is turned into a message; any other exception leaves this function.
std::variant<SeedDocument, QString> SeedDocument::fromJson(const Json& document) {
    try {
        return read(document);
    } catch (const SeedError& error) {
        return QString::fromUtf8(error.what());
    }
}

// Each of the three failures (cannot open, not JSON, wrong content) is returned as a message that
// names the path.
std::variant<SeedDocument, QString> SeedDocument::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the seed file %1: %2").arg(path, file.errorString());
    const QByteArray bytes = file.readAll();
    // Exceptions are turned off in parse, so invalid JSON gives a discarded value instead of
    // throwing.
    Json document = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (document.is_discarded())
        return QStringLiteral("The seed file %1 is not valid JSON").arg(path);
    auto seed = fromJson(document);
    // fromJson's message is nested, e.g. "The seed file seed.json is wrong: accounts[0]: \"uid\"
    // must be a non-empty text".
    if (auto* error = std::get_if<QString>(&seed))
        return QStringLiteral("The seed file %1 is wrong: %2").arg(path, *error);
    return seed;
}

} // namespace zorvek::standin
