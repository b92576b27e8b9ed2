// Any bytes as the configuration file. Reading ends in settings or in a ConfigError, never in an
// exception. Settings written back as a configuration file read again as the same settings, so
// what the reader normalises (a base address's trailing slash) is settled after one reading.
#include "core/config/settings_loader.h"
#include "fuzz_checks.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

using namespace zorvek;

namespace {

// The same path goes into every reading, so the filePath that checkSame compares comes from this
// one value in both readings.
const QString filePath = QStringLiteral("/fuzz/zorvek-uploader.json");

// returnsOrRaises allows no error types here, so any exception from parseSettings aborts. What
// this returns is therefore always parseSettings' own answer; the initial ConfigError only gives
// the variant a value before the call.
SettingsResult parse(QByteArrayView bytes) {
    SettingsResult result = ConfigError{};
    fuzz::returnsOrRaises<>("parseSettings", [&] { result = parseSettings(bytes, filePath); });
    return result;
}

// The configuration file that holds `settings`. Addresses are written fully encoded, the form
// that keeps every character of what was read.
QByteArray write(const Settings& settings) {
    // Each address becomes a JSON string; QUrl::FullyEncoded keeps the file ASCII, whatever
    // characters the first reading accepted.
    const auto url = [](const QUrl& address) {
        return address.toString(QUrl::FullyEncoded).toStdString();
    };
    // Every required setting is written, whether or not the first reading took it from the file or
    // from a default. s3_max_attempts goes in as a JSON number, not as text.
    nlohmann::json file = {
        {"gateway_base_url", url(settings.service.gatewayBaseUrl)},
        {"relay_url", url(settings.service.relayUrl)},
        {"help_site_url", url(settings.service.helpSiteUrl)},
        {"web_dashboard_url", url(settings.service.webDashboardUrl)},
        {"firebase_api_key", settings.firebase.apiKey.toStdString()},
        {"identity_toolkit_base_url", url(settings.firebase.identityToolkitBaseUrl)},
        {"secure_token_base_url", url(settings.firebase.secureTokenBaseUrl)},
        {"google_client_id", settings.google.clientId.toStdString()},
        {"google_client_secret", settings.google.clientSecret.toStdString()},
        {"google_authorization_endpoint", url(settings.google.authorizationEndpoint)},
        {"google_token_endpoint", url(settings.google.tokenEndpoint)},
        {"apple_services_id", settings.apple.servicesId.toStdString()},
        {"apple_authorization_endpoint", url(settings.apple.authorizationEndpoint)},
        {"s3_access_key_id", settings.s3.accessKeyId.toStdString()},
        {"s3_secret_access_key", settings.s3.secretAccessKey.toStdString()},
        {"s3_max_attempts", settings.s3.maxAttempts},
        {"installer_publisher", settings.updater.installerPublisher.toStdString()},
    };
    // Optional settings are added only when present, so an absent endpoint, an empty installer key
    // or an absent browser command stays absent on the second reading instead of coming back as an
    // empty value.
    if (settings.s3.endpoint)
        file["s3_endpoint"] = url(*settings.s3.endpoint);
    // The key's bytes are written as base64 text, which the reader must decode back to the same
    // bytes for checkSame to pass.
    if (!settings.updater.installerPublicKey.isEmpty())
        file["installer_public_key"] = settings.updater.installerPublicKey.toBase64().toStdString();
    // A present but empty command is still written, as [], so that it reads back as present; the
    // words keep their order.
    if (settings.browserCommand) {
        nlohmann::json command = nlohmann::json::array();
        for (const QString& word : *settings.browserCommand)
            command.push_back(word.toStdString());
        file["browser_command"] = command;
    }
    // The two-space indent only makes the text easier to read when a failure prints it.
    return QByteArray::fromStdString(file.dump(2));
}

// An address as the program sends it. QUrl's == also compares how each character was written,
// and the writer encodes what the reader let through unencoded (a second "#" in a fragment).
QString sent(const QUrl& address) {
    return address.toString(QUrl::FullyEncoded);
}

// Two absent endpoints compare equal as nullopt; one absent and one present never compare equal.
std::optional<QString> sent(const std::optional<QUrl>& address) {
    return address ? std::optional(sent(*address)) : std::nullopt;
}

// Settings that are not addresses pass through unchanged and compare with their own ==. For a QUrl
// the non-template overload wins, since both are exact matches.
template <typename T>
const T& sent(const T& value) {
    return value;
}

// The first setting that differs aborts with its key as the detail, so a finding names the field.
void checkSame(const Settings& a, const Settings& b) {
    // A generic lambda, so each pair picks its own sent overload by type.
    const auto same = [](const auto& x, const auto& y, const char* name) {
        fuzz::check(sent(x) == sent(y), "a setting read back differently",
                    QString::fromLatin1(name));
    };
    same(a.filePath, b.filePath, "filePath");
    same(a.service.gatewayBaseUrl, b.service.gatewayBaseUrl, "gateway_base_url");
    same(a.service.relayUrl, b.service.relayUrl, "relay_url");
    same(a.service.helpSiteUrl, b.service.helpSiteUrl, "help_site_url");
    same(a.service.webDashboardUrl, b.service.webDashboardUrl, "web_dashboard_url");
    same(a.firebase.apiKey, b.firebase.apiKey, "firebase_api_key");
    same(a.firebase.identityToolkitBaseUrl, b.firebase.identityToolkitBaseUrl,
         "identity_toolkit_base_url");
    same(a.firebase.secureTokenBaseUrl, b.firebase.secureTokenBaseUrl, "secure_token_base_url");
    same(a.google.clientId, b.google.clientId, "google_client_id");
    same(a.google.clientSecret, b.google.clientSecret, "google_client_secret");
    same(a.google.authorizationEndpoint, b.google.authorizationEndpoint,
         "google_authorization_endpoint");
    same(a.google.tokenEndpoint, b.google.tokenEndpoint, "google_token_endpoint");
    same(a.apple.servicesId, b.apple.servicesId, "apple_services_id");
    same(a.apple.authorizationEndpoint, b.apple.authorizationEndpoint,
         "apple_authorization_endpoint");
    same(a.s3.accessKeyId, b.s3.accessKeyId, "s3_access_key_id");
    same(a.s3.secretAccessKey, b.s3.secretAccessKey, "s3_secret_access_key");
    same(a.s3.endpoint, b.s3.endpoint, "s3_endpoint");
    same(a.s3.maxAttempts, b.s3.maxAttempts, "s3_max_attempts");
    same(a.updater.installerPublisher, b.updater.installerPublisher, "installer_publisher");
    same(a.updater.installerPublicKey, b.updater.installerPublicKey, "installer_public_key");
    same(a.browserCommand, b.browserCommand, "browser_command");
}

} // namespace

// Runs once before any input; the filter rules stay in force for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SettingsResult first = parse(QByteArrayView(data, static_cast<qsizetype>(size)));
    // Every error message must start with this text; an input the reader refuses ends here.
    if (const auto* error = std::get_if<ConfigError>(&first)) {
        fuzz::check(error->message.startsWith(QStringLiteral("The configuration file ")),
                    "a ConfigError does not name the file", error->message);
        return 0;
    }
    // Any settings that read once must be writable and readable again. A refusal prints its
    // message and the written text.
    const QByteArray written = write(std::get<Settings>(first));
    const SettingsResult again = parse(written);
    if (const auto* error = std::get_if<ConfigError>(&again))
        fuzz::fail("written settings do not read back", error->message + u'\n' + written);
    // The second reading must equal the first, address by address in encoded form.
    checkSame(std::get<Settings>(first), std::get<Settings>(again));
    return 0;
}
