#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace zorvek::standin {

// Rows of the stand-in's database, as the gateway and the admin interface use them.

struct AccountRecord {
    QString uid;
    QString email;
    QString displayName;
    bool disabled = false;
    bool gateway = false; // known to the service; others read as "not registered"
    QString defaultUploadResolution;
    std::optional<long long> quotaLimitBytes; // none: unlimited
    long long quotaUsedBytes = 0;
    // A profile document the admin interface put in place of the generated one (JSON text,
    // "null" included); none: generated from the account.
    std::optional<std::string> profileOverride;
    qint64 createdAtMs = 0;
};

struct IdentityRecord {
    QString providerId;
    QString rawId;
    QString email;
    QString displayName;
    QString uid; // empty: no account holds it
};

struct SectionRecord {
    QString id;
    QString eventId;
    QString name;
    std::optional<QString> description;
    int order = 0;
};

struct EventRecord {
    QString id;
    QString uid;
    QString name;
    std::optional<QString> eventDate;
    std::optional<QString> clientName;
    qint64 createdAtMs = 0;
    std::vector<SectionRecord> sections;
};

struct EventSettingsRecord {
    QString uploadResolution = QStringLiteral("large");
    // A "data" document the admin interface put in place of the generated one (JSON text).
    std::optional<std::string> rawData;
};

struct MediaRecord {
    QString id;
    QString uid;
    QString eventId;
    QString sectionId;
    QString s3Link;
    QString bucket;
    QString source;
    QString originalFilename;
    long long sizeBytes = 0;
    qint64 createdAtMs = 0;
};

} // namespace zorvek::standin
