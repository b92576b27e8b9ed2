#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <variant>

namespace zorvek::standin {

// The command line of zorvek-standin (README.md). Addresses are absolute http(s) URLs.
struct StandinOptions {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8790; // 0: any free port
    QString dataDir;
    QString seedPath;
    QByteArray adminToken;
    std::optional<QUrl> authEmulator;
    QString firebaseProject;
    std::optional<QUrl> s3Direct; // none: the object check is skipped
    QString bucket = QStringLiteral("zorvek-upload-temp");
    // The OAuth clients and installer publisher of config/development.json.
    QString googleClientId = QStringLiteral("local-google-client-id");
    QString googleClientSecret = QStringLiteral("local-google-client-secret");
    QString appleServicesId = QStringLiteral("local-apple-services-id");
    QString installerPublisher = QStringLiteral("Zorvek Local Development");

    struct Help {
        QString text;
    };
    // `arguments` with the program name first. Help when asked for; a sentence naming the
    // wrong or missing option otherwise.
    static std::variant<StandinOptions, Help, QString> parse(const QStringList& arguments);
};

} // namespace zorvek::standin
