/*
 * Helpers shared by the configuration tests: one complete settings object whose values are all
 * distinct, and a temporary folder to write files into. Each ConfigFolder owns its own
 * QTemporaryDir, which Qt deletes together with its contents when the folder object is destroyed.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

namespace zorvek::test {

// A complete configuration whose every value is distinct, so a setting read into the wrong
// field shows.
inline nlohmann::json completeSettings() {
    return {
        {"gateway_base_url", "https://gateway.test/api/"},
        {"relay_url", "https://relay.test/auth/callback"},
        {"firebase_api_key", "api-key-1"},
        {"identity_toolkit_base_url", "https://identity.test/root"},
        {"secure_token_base_url", "https://tokens.test"},
        {"google_client_id", "google-id-2"},
        {"google_client_secret", "google-secret-3"},
        {"google_authorization_endpoint", "https://accounts.test/auth"},
        {"google_token_endpoint", "https://oauth2.test/token"},
        {"apple_services_id", "apple-id-4"},
        {"apple_authorization_endpoint", "https://apple.test/authorize"},
        {"s3_access_key_id", "s3-key-id-5"},
        {"s3_secret_access_key", "s3-secret-6"},
        {"help_site_url", "https://help.test"},
        {"web_dashboard_url", "https://dashboard.test/home"},
        {"installer_publisher", "Publisher 7"},
    };
}

// A temporary folder to write configuration files into.
class ConfigFolder {
public:
    // Creates the file or truncates an existing one, writes the bytes and returns its full path.
    // The file is closed when the QFile goes out of scope.
    QString write(const QString& name, const QByteArray& content) const {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }
    QString write(const QString& name, const nlohmann::json& content) const {
        // Writes the JSON indented by two spaces, so the file on disk is pretty-printed.
        return write(name, QByteArray::fromStdString(content.dump(2)));
    }
    // Only forms the path; it does not create the file.
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace zorvek::test
