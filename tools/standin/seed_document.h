#pragma once

#include "json.h"

#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace zorvek::standin {

// The longest-edge choices of an album's settings and a profile's default, by their JSON names.
bool isResolutionName(const QString& name); // original, large, medium, small, mini

// What a seed file (tools/stack/seed.json) says about the service's side. The file also feeds
// the Auth emulator, whose members (password, auth, disabled) are read by the stack script and
// only passed through here.
struct SeedSection {
    QString id;
    QString name;
    std::optional<QString> description;
};

struct SeedAlbum {
    QString id;
    QString name;
    std::optional<QString> eventDate; // "2025-03-04T16:00:00Z"
    std::optional<QString> clientName;
    QString uploadResolution = QStringLiteral("large");
    std::vector<SeedSection> sections;
};

struct SeedIdentity {
    QString providerId; // "google.com" or "apple.com"
    QString rawId;      // the provider's subject
    QString email;
    QString displayName;
    QString uid; // the account it belongs to; empty for an identity no account holds yet
};

struct SeedAccount {
    QString uid;
    QString email;
    QString displayName;
    bool disabled = false;
    bool gateway = false; // known to the service
    QString defaultUploadResolution = QStringLiteral("large");
    std::optional<long long> quotaLimitBytes; // none: unlimited
    long long quotaUsedBytes = 0;
    std::vector<SeedAlbum> albums;
};

struct SeedRelease {
    QString versionName = QStringLiteral("1.0.0");
    long long versionCode = 1;
    std::optional<QString> releaseNotes;
};

struct SeedDocument {
    std::vector<SeedAccount> accounts;
    std::vector<SeedIdentity> identities; // of the accounts and the unattached ones
    int pageSize = 10;
    SeedRelease release;

    // A sentence naming the member that is wrong, such as
    // `accounts[0].albums[2].sections[1]: "name" must be a non-empty text`.
    static std::variant<SeedDocument, QString> fromJson(const Json& document);
    static std::variant<SeedDocument, QString> fromFile(const QString& path);
};

} // namespace zorvek::standin
