/*
 * Turns a JSON configuration file into Settings, or into a ConfigError holding one sentence a
 * person can act on. loadSettings parses the command line, picks the file with configFilePath,
 * reads it within a size limit, hands the bytes to parseSettings and then registers two secrets
 * for log redaction. readSettings walks a SettingsReader over the top-level object key by key.
 * Each accessor records its key as known and throws a local Failure at the first bad value;
 * parseSettings turns that, like a JSON syntax error, into a ConfigError. Keys that no accessor
 * asked for are then logged as warnings.
 */
#include "core/config/settings_loader.h"

#include "core/logging/log.h"
#include "core/logging/log_redactor.h"
#include "core/platform/detached_signature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

namespace zorvek {

namespace {

using nlohmann::json;

// Thrown inside this file only, to leave the reader at the first problem.
struct Failure {
    QString message;
};

// Gives an absolute path with the platform's separators, used only in messages; Settings::filePath
// keeps Qt's form.
QString displayPath(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Each phrase is meant to follow "not", as in "it must be a string, not a number". A string value
// falls to the default, but checkedText calls this only for values that are not strings.
QString typeName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return QStringLiteral("null");
    case json::value_t::boolean:
        return QStringLiteral("true or false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return QStringLiteral("a number");
    case json::value_t::array:
        return QStringLiteral("a list");
    case json::value_t::object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("a value of another kind");
    }
}

// Line and column (1-based, in characters) of the byte at `offset`.
std::pair<qsizetype, qsizetype> lineAndColumn(QByteArrayView text, qsizetype offset) {
    qsizetype line = 1;
    qsizetype column = 1;
    // Only bytes that start a UTF-8 character move the column, so a two-byte "é" counts once. For
    // "{\n ab" and offset 4 (the "b"), the line becomes 2 and the column ends at 3; an offset past
    // the end stops at the end of the text.
    for (qsizetype i = 0; i < offset && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) { // not a UTF-8 continuation byte
            ++column;
        }
    }
    return {line, column};
}

// plain checks only the scheme and host; base also refuses a query or fragment and strips trailing
// slashes; relay requires the text to end in "/callback".
enum class AddressRule { plain, base, relay };

// Holds a reference to the parsed object, so it must not outlive that json. m_known gathers every
// key an accessor looked up, present or not, for warnAboutUnknownSettings.
class SettingsReader {
public:
    SettingsReader(const json& object, QString path)
        : m_object(object)
        , m_path(std::move(path)) {}

    QString text(std::string_view key) {
        const json& value = required(key);
        return checkedText(key, value);
    }

    QUrl address(std::string_view key, AddressRule rule = AddressRule::plain) {
        return checkedAddress(key, required(key), rule);
    }

    std::optional<QUrl> optionalAddress(std::string_view key) {
        m_known.emplace(key);
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            return std::nullopt;
        // An empty string is refused here rather than read as "left out", and the message tells
        // the user to drop the key. Absent and null both mean unset.
        if (found->is_string() && found->get_ref<const std::string&>().empty())
            fail(key, QStringLiteral("it must not be empty (leave it out when it is not needed)"));
        return checkedAddress(key, *found, AddressRule::plain);
    }

    // A non-empty list of non-empty texts, or nothing when the setting is left out.
    std::optional<QStringList> optionalTextList(std::string_view key) {
        m_known.emplace(key);
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            return std::nullopt;
        QStringList texts;
        if (found->is_array()) {
            // A non-string or empty item clears what was gathered. A bad item, a value that is not
            // a list, and an empty list therefore all reach the same failure below: ["xdg-open",
            // ""] stops at the second item with nothing kept.
            for (const json& item : *found) {
                if (!item.is_string() || item.get_ref<const std::string&>().empty()) {
                    texts.clear();
                    break;
                }
                texts << QString::fromStdString(item.get<std::string>());
            }
        }
        if (texts.isEmpty())
            fail(key, QStringLiteral("it must be a list of non-empty texts (a program and its "
                                     "arguments)"));
        return texts;
    }

    // The text, or nothing when the setting is left out or null.
    std::optional<QString> optionalText(std::string_view key) {
        m_known.emplace(key);
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            return std::nullopt;
        return checkedText(key, *found);
    }

    // A whole number from `minimum` to `maximum`, or `fallback` when the setting is left out.
    int optionalCount(std::string_view key, int minimum, int maximum, int fallback) {
        m_known.emplace(key);
        const auto found = m_object.find(key);
        if (found == m_object.end() || found->is_null())
            return fallback;
        // Only JSON integers qualify, so 3.0 and "3" are refused. The bounds are checked as long
        // long, so 5000000000 is rejected instead of wrapping in the int cast. With the bounds 1
        // and 10, both 0 and 11 fail.
        if (!found->is_number_integer() || found->get<long long>() < minimum ||
            found->get<long long>() > maximum)
            fail(key, QStringLiteral("it must be a whole number from %1 to %2")
                          .arg(minimum)
                          .arg(maximum));
        return static_cast<int>(found->get<long long>());
    }

    // Must run after every accessor, because a key counts as known only once something has asked
    // for it; keys starting with "_" are skipped silently.
    void warnAboutUnknownSettings() const {
        const Log log{u"Settings"};
        for (const auto& [key, value] : m_object.items()) {
            // "stack" is the local stack's own section of a generated file (its admin details
            // for tests); the program has no use for it.
            if (key.starts_with('_') || key == "stack" || m_known.contains(key))
                continue;
            log.warning(QStringLiteral("The configuration file %1 has an unknown setting \"%2\"; "
                                       "it is ignored.")
                            .arg(m_path, QString::fromStdString(key)));
        }
    }

    // The message names the file, the key and the reason, for example: The configuration file
    // C:\z.json has an invalid value for "s3_max_attempts": it must be a whole number from 1 to
    // 10.
    [[noreturn]] void fail(std::string_view key, const QString& reason) const {
        throw Failure{
            QStringLiteral("The configuration file %1 has an invalid value for \"%2\": "
                           "%3.")
                .arg(m_path, QString::fromUtf8(key.data(), qsizetype(key.size())), reason)};
    }

private:
    // Checks only that the key is present. A null value passes here, and checkedText then refuses
    // it with "it must be a string, not null".
    const json& required(std::string_view key) {
        m_known.emplace(key);
        const auto found = m_object.find(key);
        if (found == m_object.end())
            throw Failure{QStringLiteral("The configuration file %1 is missing the required "
                                         "setting \"%2\".")
                              .arg(m_path, QString::fromUtf8(key.data(), qsizetype(key.size())))};
        return *found;
    }

    QString checkedText(std::string_view key, const json& value) const {
        if (!value.is_string())
            fail(key, QStringLiteral("it must be a string, not %1").arg(typeName(value)));
        const QString text = QString::fromStdString(value.get_ref<const std::string&>());
        // A text of only spaces fails as empty before the edge check, so " " gets the empty
        // message and " key" gets the space message.
        if (text.trimmed().isEmpty())
            fail(key, QStringLiteral("it must not be empty"));
        // A pasted key with a stray space fails much later and much less clearly.
        if (text.trimmed() != text)
            fail(key, QStringLiteral("it must not begin or end with a space"));
        return text;
    }

    QUrl checkedAddress(std::string_view key, const json& value, AddressRule rule) const {
        const QString text = checkedText(key, value);
        // StrictMode makes bad characters mark the URL invalid instead of being silently
        // corrected, so isValid() catches them.
        QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
            url.host().isEmpty())
            fail(key, QStringLiteral("it must be an http or https address with a host"));
        switch (rule) {
        case AddressRule::plain:
            break;
        case AddressRule::base: {
            if (url.hasQuery() || url.hasFragment())
                fail(key, QStringLiteral("it must be an address without a query or fragment"));
            QString path = url.path();
            while (path.endsWith(u'/'))
                path.chop(1);
            url.setPath(path);
            break;
        }
        case AddressRule::relay:
            // The raw text is checked, so "/callback/" with a trailing slash and "/callback?x=1"
            // both fail.
            if (!text.endsWith(u"/callback"))
                fail(key, QStringLiteral("it must end in /callback"));
            break;
        }
        return url;
    }

    const json& m_object;
    QString m_path;
    std::set<std::string, std::less<>> m_known;
};

// Keys are read in this fixed order and the first failure stops the read, so a file with several
// problems reports the earliest one in this order, not in file order.
Settings readSettings(const json& document, const QString& path) {
    if (!document.is_object())
        throw Failure{QStringLiteral("The configuration file %1 does not hold a JSON object of "
                                     "settings.")
                          .arg(path)};
    SettingsReader reader(document, path);
    Settings settings;
    settings.service.gatewayBaseUrl = reader.address("gateway_base_url", AddressRule::base);
    settings.service.relayUrl = reader.address("relay_url", AddressRule::relay);
    settings.service.helpSiteUrl = reader.address("help_site_url");
    settings.service.webDashboardUrl = reader.address("web_dashboard_url");
    settings.firebase.apiKey = reader.text("firebase_api_key");
    settings.firebase.identityToolkitBaseUrl =
        reader.address("identity_toolkit_base_url", AddressRule::base);
    settings.firebase.secureTokenBaseUrl =
        reader.address("secure_token_base_url", AddressRule::base);
    settings.google.clientId = reader.text("google_client_id");
    settings.google.clientSecret = reader.text("google_client_secret");
    settings.google.authorizationEndpoint = reader.address("google_authorization_endpoint");
    settings.google.tokenEndpoint = reader.address("google_token_endpoint");
    settings.apple.servicesId = reader.text("apple_services_id");
    settings.apple.authorizationEndpoint = reader.address("apple_authorization_endpoint");
    settings.s3.accessKeyId = reader.text("s3_access_key_id");
    settings.s3.secretAccessKey = reader.text("s3_secret_access_key");
    settings.s3.endpoint = reader.optionalAddress("s3_endpoint");
    // A missing or null "s3_max_attempts" keeps the policy's default; a present one must lie from
    // 1 to maxS3Attempts.
    settings.s3.maxAttempts = reader.optionalCount("s3_max_attempts", 1, maxS3Attempts,
                                                   S3RetryPolicy::defaultMaxAttempts);
    settings.updater.installerPublisher = reader.text("installer_publisher");
    settings.browserCommand = reader.optionalTextList("browser_command");
    // The key is decoded only when it is present; a present value whose decoding comes back empty
    // is refused, while a missing one leaves installerPublicKey empty.
    if (const std::optional<QString> key = reader.optionalText("installer_public_key")) {
        settings.updater.installerPublicKey = decodeInstallerPublicKey(*key);
        if (settings.updater.installerPublicKey.isEmpty())
            reader.fail("installer_public_key",
                        QStringLiteral("it must be an Ed25519 public key: base64 of 32 bytes"));
    }
    // Runs last, once every accessor has recorded its key.
    reader.warnAboutUnknownSettings();
    return settings;
}

} // namespace

// An empty $ZORVEK_CONFIG counts as unset. The file beside the program is chosen when it exists,
// or when there is no existing system file, so systemFile wins only when it exists and the file
// beside the program does not. With executableDir "/opt/z" holding no file and an existing
// "/etc/z.json", the result is "/etc/z.json"; if neither exists, it is
// "/opt/z/zorvek-uploader.json".
QString configFilePath(const CommandLine& commandLine, const QProcessEnvironment& environment,
                       const QString& executableDir, const QString& systemFile) {
    QString path;
    if (commandLine.configPath)
        path = *commandLine.configPath;
    else if (const QString fromEnvironment = environment.value(QStringLiteral("ZORVEK_CONFIG"));
             !fromEnvironment.isEmpty())
        path = fromEnvironment;
    else if (const QString beside = executableDir + QStringLiteral("/zorvek-uploader.json");
             QFileInfo::exists(beside) || systemFile.isEmpty() || !QFileInfo::exists(systemFile))
        path = beside;
    else
        path = systemFile;
    // A relative path is resolved against the working directory, and cleanPath removes "." and
    // ".." parts and doubled separators, so "conf/../z.json" becomes a plain absolute path.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

SettingsResult parseSettings(QByteArrayView bytes, const QString& filePath) {
    // The native form is used for messages, while settings.filePath is set from the path as given.
    const QString path = displayPath(filePath);
    try {
        const json document = json::parse(bytes.begin(), bytes.end());
        Settings settings = readSettings(document, path);
        settings.filePath = QFileInfo(filePath).absoluteFilePath();
        return settings;
    } catch (const json::parse_error& error) {
        // `byte` counts from 1 and points at the character that broke the syntax.
        const qsizetype offset = error.byte > 0 ? static_cast<qsizetype>(error.byte - 1) : 0;
        const auto [line, column] = lineAndColumn(bytes, offset);
        return ConfigError{QStringLiteral("The configuration file %1 is not valid JSON (line %2, "
                                          "column %3).")
                               .arg(path)
                               .arg(line)
                               .arg(column)};
    } catch (const json::exception&) {
        return ConfigError{
            QStringLiteral("The configuration file %1 is not valid JSON.").arg(path)};
    } catch (const Failure& failure) {
        // A Failure already holds the whole sentence, with the file and the key.
        return ConfigError{failure.message};
    }
}

SettingsResult loadSettingsFile(const QString& filePath) {
    const QString path = displayPath(filePath);
    QFile file(filePath);
    // A folder is reported in plain words rather than through the error text of open() or read().
    if (QFileInfo(filePath).isDir())
        return ConfigError{
            QStringLiteral("The configuration file %1 could not be read: it is a folder.")
                .arg(path)};
    if (!file.open(QIODevice::ReadOnly))
        return ConfigError{QStringLiteral("The configuration file %1 could not be read: %2.")
                               .arg(path, file.errorString())};
    // Read one byte past the limit rather than trusting size(), which special files misreport.
    const QByteArray bytes = file.read(maxConfigFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ConfigError{QStringLiteral("The configuration file %1 could not be read: %2.")
                               .arg(path, file.errorString())};
    // Reading at most maxConfigFileBytes + 1 bytes lets a file of exactly 1048576 bytes pass and
    // refuses one a byte longer, without reading the rest of a huge file.
    if (bytes.size() > maxConfigFileBytes)
        return ConfigError{QStringLiteral("The configuration file %1 is larger than %2 KiB, too "
                                          "large to be a configuration file.")
                               .arg(path)
                               .arg(maxConfigFileBytes / 1024)};
    return parseSettings(bytes, filePath);
}

SettingsResult loadSettings(const QStringList& arguments, const QProcessEnvironment& environment,
                            const QString& executableDir, const QString& systemFile) {
    auto commandLine = CommandLine::parse(arguments);
    // A bad command line is reported before any file is looked up.
    if (const auto* error = std::get_if<ConfigError>(&commandLine))
        return *error;
    SettingsResult result = loadSettingsFile(
        configFilePath(std::get<CommandLine>(commandLine), environment, executableDir, systemFile));
    if (const auto* settings = std::get_if<Settings>(&result)) {
        const Log log{u"Settings"};
        for (const QString& secret :
             {settings->google.clientSecret, settings->s3.secretAccessKey}) {
            // Registration happens only after a successful load and covers only these two values;
            // when registerSecret returns false the secret is not withheld from the log, so the
            // user is warned.
            if (!registerSecret(secret))
                log.warning(QStringLiteral("A secret in the configuration file %1 is too short to "
                                           "be withheld from the log.")
                                .arg(displayPath(settings->filePath)));
        }
    }
    return result;
}

} // namespace zorvek
