/*
 * Tests loadSettingsFile, which reads one JSON file into a Settings value or returns a ConfigError
 * with a one-sentence message naming the file. Each test writes a variant of the complete settings
 * to settings.json in its own temporary folder, loads it, and compares either the fields or the
 * whole message. The cases cover field mapping, optional and defaulted settings, checks on values,
 * syntax error positions, unreadable and oversized files, unknown keys, and the configuration
 * files kept in the source tree.
 */
#include "core/config/settings_loader.h"
#include "settings_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using nlohmann::json;

// Returns the error message, or the text "(loaded)" on success, so a success never equals an
// expected error and reads clearly in assertion output.
QString errorOf(const SettingsResult& result) {
    const auto* error = std::get_if<ConfigError>(&result);
    return error ? error->message : u"(loaded)"_s;
}

class SettingsLoaderTest : public ::testing::Test {
protected:
    // The message for the file "settings.json" of the folder, with `rest` after its name.
    QString sentence(const QString& rest) const {
        // Uses native separators for the path, as the loader does, so the expected text also
        // matches on Windows.
        return u"The configuration file "_s +
               QDir::toNativeSeparators(m_folder.path(u"settings.json"_s)) + u' ' + rest;
    }

    // One overload for JSON values; the QByteArray overload writes raw text, for syntax errors and
    // malformed files.
    SettingsResult load(const json& content) const {
        return loadSettingsFile(m_folder.write(u"settings.json"_s, content));
    }
    SettingsResult load(const QByteArray& content) const {
        return loadSettingsFile(m_folder.write(u"settings.json"_s, content));
    }

    // gtest builds a new fixture for each test, so every test gets an empty folder of its own.
    test::ConfigFolder m_folder;
};

TEST_F(SettingsLoaderTest, ReadsEverySettingIntoItsField) {
    const SettingsResult result = load(test::completeSettings());
    ASSERT_TRUE(std::holds_alternative<Settings>(result)) << errorOf(result).toStdString();
    const Settings& s = std::get<Settings>(result);

    // filePath keeps the path exactly as it was passed to loadSettingsFile.
    EXPECT_EQ(s.filePath, m_folder.path(u"settings.json"_s));
    // Base URLs lose their trailing slash; other addresses stay as written.
    EXPECT_EQ(s.service.gatewayBaseUrl, QUrl(u"https://gateway.test/api"_s));
    EXPECT_EQ(s.service.relayUrl, QUrl(u"https://relay.test/auth/callback"_s));
    EXPECT_EQ(s.service.helpSiteUrl, QUrl(u"https://help.test"_s));
    EXPECT_EQ(s.service.webDashboardUrl, QUrl(u"https://dashboard.test/home"_s));
    EXPECT_EQ(s.firebase.apiKey, u"api-key-1");
    EXPECT_EQ(s.firebase.identityToolkitBaseUrl, QUrl(u"https://identity.test/root"_s));
    EXPECT_EQ(s.firebase.secureTokenBaseUrl, QUrl(u"https://tokens.test"_s));
    EXPECT_EQ(s.google.clientId, u"google-id-2");
    EXPECT_EQ(s.google.clientSecret, u"google-secret-3");
    EXPECT_EQ(s.google.authorizationEndpoint, QUrl(u"https://accounts.test/auth"_s));
    EXPECT_EQ(s.google.tokenEndpoint, QUrl(u"https://oauth2.test/token"_s));
    EXPECT_EQ(s.apple.servicesId, u"apple-id-4");
    EXPECT_EQ(s.apple.authorizationEndpoint, QUrl(u"https://apple.test/authorize"_s));
    EXPECT_EQ(s.s3.accessKeyId, u"s3-key-id-5");
    EXPECT_EQ(s.s3.secretAccessKey, u"s3-secret-6");
    // Without s3_endpoint there is no endpoint, and path-style addressing is off.
    EXPECT_FALSE(s.s3.endpoint.has_value());
    EXPECT_FALSE(s.s3.usesPathStyle());
    EXPECT_EQ(s.updater.installerPublisher, u"Publisher 7");
    EXPECT_EQ(s.s3.maxAttempts, 3); // left out: the default
}

TEST_F(SettingsLoaderTest, S3MaxAttemptsTurnsRetriesDownOrOff) {
    json content = test::completeSettings();
    // 1, 5 and maxS3Attempts are all kept as given; the error cases below show that the accepted
    // range is 1 to 10.
    for (int attempts : {1, 5, maxS3Attempts}) {
        content["s3_max_attempts"] = attempts;
        const SettingsResult result = load(content);
        ASSERT_TRUE(std::holds_alternative<Settings>(result)) << errorOf(result).toStdString();
        EXPECT_EQ(std::get<Settings>(result).s3.maxAttempts, attempts);
    }
    // An explicit null is treated like a missing key and gives the default of 3.
    content["s3_max_attempts"] = nullptr;
    EXPECT_EQ(std::get<Settings>(load(content)).s3.maxAttempts, 3);
}

TEST_F(SettingsLoaderTest, TheInstallerPublicKeyIsOptionalButMustBeAnEd25519Key) {
    json content = test::completeSettings();
    const SettingsResult without = load(content);
    ASSERT_TRUE(std::holds_alternative<Settings>(without));
    EXPECT_TRUE(std::get<Settings>(without).updater.installerPublicKey.isEmpty());

    // 32 bytes, the size of an Ed25519 public key. The file holds the key in base64, and the
    // Settings field holds the raw bytes.
    const QByteArray key(32, '\x07');
    content["installer_public_key"] = key.toBase64().toStdString();
    const SettingsResult with = load(content);
    ASSERT_TRUE(std::holds_alternative<Settings>(with)) << errorOf(with).toStdString();
    EXPECT_EQ(std::get<Settings>(with).updater.installerPublicKey, key);

    // A base64 text, a text that is not base64, and a number must each produce an error that names
    // the key.
    for (const json& bad : {json("c2hvcnQ="), json("not base64!"), json(32)}) {
        content["installer_public_key"] = bad;
        EXPECT_TRUE(errorOf(load(content)).contains(u"\"installer_public_key\""_s)) << bad.dump();
    }
}

TEST_F(SettingsLoaderTest, LocalS3EndpointMeansPathStyle) {
    json content = test::completeSettings();
    // With a local endpoint set, the loaded settings switch to path-style addressing.
    content["s3_endpoint"] = "http://127.0.0.1:4569";
    const SettingsResult result = load(content);
    ASSERT_TRUE(std::holds_alternative<Settings>(result)) << errorOf(result).toStdString();
    const Settings& s = std::get<Settings>(result);
    EXPECT_EQ(s.s3.endpoint, QUrl(u"http://127.0.0.1:4569"_s));
    EXPECT_TRUE(s.s3.usesPathStyle());

    content["s3_endpoint"] = nullptr; // written out but unset
    EXPECT_FALSE(std::get<Settings>(load(content)).s3.endpoint.has_value());
}

TEST_F(SettingsLoaderTest, BrowserCommandIsAProgramWithItsArguments) {
    json content = test::completeSettings();
    // A missing browser_command gives no value, not an empty list.
    EXPECT_FALSE(std::get<Settings>(load(content)).browserCommand.has_value());
    // The program and its arguments are kept as separate items, with spaces inside an item
    // preserved; nothing is split further.
    content["browser_command"] = {"chromium", "--headless", "--user-data-dir=/tmp/a b"};
    const SettingsResult result = load(content);
    ASSERT_TRUE(std::holds_alternative<Settings>(result)) << errorOf(result).toStdString();
    EXPECT_EQ(std::get<Settings>(result).browserCommand,
              (QStringList{u"chromium"_s, u"--headless"_s, u"--user-data-dir=/tmp/a b"_s}));
}

TEST_F(SettingsLoaderTest, NamesTheFileAndTheSettingOfEachBadValue) {
    // All four browser_command errors share this one rule text.
    constexpr const char* browserCommandRule =
        "it must be a list of non-empty texts (a program and its arguments)";
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        QString rest;
    };
    // Builds the standard "has an invalid value" ending for a key and its reason.
    const auto invalid = [](const char* key, const char* reason) {
        return u"has an invalid value for \"%1\": %2."_s.arg(QLatin1StringView(key),
                                                             QLatin1StringView(reason));
    };
    const QString notAddress = u"it must be an http or https address with a host"_s;
    // Each case changes one key of an otherwise complete configuration, so the message must name
    // exactly that key. Strings are checked for type, blanks and surrounding spaces. The relay
    // address must end exactly in /callback, with no trailing slash. Addresses must be http or
    // https with a host, and base URLs must carry no query or fragment. An empty optional value
    // and one of the wrong type are told apart, and s3_max_attempts must be a JSON whole number
    // from 1 to 10.
    const Case cases[] = {
        {"missing", [](json& j) { j.erase("gateway_base_url"); },
         u"is missing the required setting \"gateway_base_url\"."_s},
        {"number", [](json& j) { j["firebase_api_key"] = 42; },
         invalid("firebase_api_key", "it must be a string, not a number")},
        {"list", [](json& j) { j["google_client_id"] = json::array({"a"}); },
         invalid("google_client_id", "it must be a string, not a list")},
        {"object", [](json& j) { j["relay_url"] = json::object(); },
         invalid("relay_url", "it must be a string, not an object")},
        {"null", [](json& j) { j["s3_secret_access_key"] = nullptr; },
         invalid("s3_secret_access_key", "it must be a string, not null")},
        {"blank", [](json& j) { j["apple_services_id"] = "  "; },
         invalid("apple_services_id", "it must not be empty")},
        {"stray space", [](json& j) { j["s3_access_key_id"] = "key "; },
         invalid("s3_access_key_id", "it must not begin or end with a space")},
        {"relay not ending in /callback",
         [](json& j) { j["relay_url"] = "https://relay.test/auth"; },
         invalid("relay_url", "it must end in /callback")},
        {"relay ending in /callback/",
         [](json& j) { j["relay_url"] = "https://relay.test/callback/"; },
         invalid("relay_url", "it must end in /callback")},
        {"other scheme", [](json& j) { j["help_site_url"] = "ftp://help.test"; },
         invalid("help_site_url", notAddress.toLatin1().constData())},
        {"no host", [](json& j) { j["web_dashboard_url"] = "https:///home"; },
         invalid("web_dashboard_url", notAddress.toLatin1().constData())},
        {"not an address", [](json& j) { j["google_token_endpoint"] = "oauth2 token"; },
         invalid("google_token_endpoint", notAddress.toLatin1().constData())},
        {"base with a query", [](json& j) { j["secure_token_base_url"] = "https://t.test/?a=1"; },
         invalid("secure_token_base_url", "it must be an address without a query or fragment")},
        {"empty optional", [](json& j) { j["s3_endpoint"] = ""; },
         invalid("s3_endpoint", "it must not be empty (leave it out when it is not needed)")},
        {"optional of the wrong type", [](json& j) { j["s3_endpoint"] = 4569; },
         invalid("s3_endpoint", "it must be a string, not a number")},
        {"no attempt at all", [](json& j) { j["s3_max_attempts"] = 0; },
         invalid("s3_max_attempts", "it must be a whole number from 1 to 10")},
        {"attempts past the limit", [](json& j) { j["s3_max_attempts"] = 11; },
         invalid("s3_max_attempts", "it must be a whole number from 1 to 10")},
        {"attempts as a fraction", [](json& j) { j["s3_max_attempts"] = 2.5; },
         invalid("s3_max_attempts", "it must be a whole number from 1 to 10")},
        {"attempts as text", [](json& j) { j["s3_max_attempts"] = "3"; },
         invalid("s3_max_attempts", "it must be a whole number from 1 to 10")},
        {"browser command as one text", [](json& j) { j["browser_command"] = "firefox --new"; },
         invalid("browser_command", browserCommandRule)},
        {"empty browser command", [](json& j) { j["browser_command"] = json::array(); },
         invalid("browser_command", browserCommandRule)},
        {"browser command with an empty part",
         [](json& j) {
             // One empty item fails the rule for the whole list.
             j["browser_command"] = {"firefox", ""};
         },
         invalid("browser_command", browserCommandRule)},
        {"browser command with a number",
         [](json& j) {
             // A number among the items fails too; every item must be a text.
             j["browser_command"] = {"firefox", 2};
         },
         invalid("browser_command", browserCommandRule)},
    };
    // Each case starts from a fresh complete copy, so no change carries over into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        json content = test::completeSettings();
        c.change(content);
        EXPECT_EQ(errorOf(load(content)), sentence(c.rest));
    }
}

TEST_F(SettingsLoaderTest, PointsAtTheSyntaxError) {
    struct Case {
        const char* what;
        QByteArray text;
        QString rest;
    };
    // Columns count characters, not bytes: "é" is two UTF-8 bytes but one column, so the "?" sits
    // at column 10. When input ends early, the error is one past the last character (column 12
    // after 11). JSON that parses but is not an object gets its own sentence.
    const Case cases[] = {
        {"stray word", "{\n  \"gateway_base_url\": \"x\",\n  oops\n}",
         u"is not valid JSON (line 3, column 3)."_s},
        {"column counts characters", "{\"caf\xc3\xa9\": ?}",
         u"is not valid JSON (line 1, column 10)."_s},
        {"empty file", "", u"is not valid JSON (line 1, column 1)."_s},
        {"cut short", "{\"a\": [1, 2", u"is not valid JSON (line 1, column 12)."_s},
        {"ill-formed UTF-8", "{\"a\": \"\xff\"}", u"is not valid JSON (line 1, column 8)."_s},
        {"a list, not an object", "[1, 2]", u"does not hold a JSON object of settings."_s},
        {"a bare string", "\"settings\"", u"does not hold a JSON object of settings."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(load(c.text)), sentence(c.rest));
    }
}

TEST_F(SettingsLoaderTest, FilesThatCannotBeRead) {
    // A missing file reports the system's error text after "could not be read".
    EXPECT_EQ(errorOf(loadSettingsFile(m_folder.path(u"settings.json"_s))),
              sentence(u"could not be read: No such file or directory."_s));

    // A folder with the file's name yields a message of its own.
    QDir(m_folder.path()).mkdir(u"settings.json"_s);
    EXPECT_EQ(errorOf(loadSettingsFile(m_folder.path(u"settings.json"_s))),
              sentence(u"could not be read: it is a folder."_s));
}

TEST_F(SettingsLoaderTest, RefusesHugeFilesAndSurvivesDeepNesting) {
    QByteArray huge = QByteArray::fromStdString(test::completeSettings().dump());
    // Appending maxConfigFileBytes spaces puts the file past the limit whatever the length of the
    // JSON before them.
    huge.append(maxConfigFileBytes, ' ');
    EXPECT_EQ(errorOf(load(huge)),
              sentence(u"is larger than 1024 KiB, too large to be a configuration file."_s));

    // Just under the limit: an unknown setting nested a few hundred thousand levels deep.
    const qsizetype depth = 300'000;
    QByteArray deep = QByteArray::fromStdString(test::completeSettings().dump());
    // Drops the closing brace, so one more key can be appended before a new brace.
    deep.chop(1);
    deep += ",\"nested\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + '}';
    EXPECT_TRUE(std::holds_alternative<Settings>(load(deep))) << errorOf(load(deep)).toStdString();
    // The input ends after the last bracket, so the error is reported at column 300001, one past
    // the end.
    EXPECT_EQ(errorOf(load(QByteArray(depth, '['))),
              sentence(u"is not valid JSON (line 1, column 300001)."_s));
}

TEST_F(SettingsLoaderTest, WarnsAboutUnknownSettingsButLoads) {
    // Static, because the handler must be a capture-free lambda to convert to the QtMessageHandler
    // function pointer.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg)
                warnings << message;
        });
    json content = test::completeSettings();
    content["s3_endpont"] = "http://127.0.0.1:4569"; // a typo the installer should hear about
    content["_comment"] = "notes for whoever edits this file";
    const SettingsResult result = load(content);
    // Put back right after the load, so only warnings raised while loading are collected.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(std::holds_alternative<Settings>(result));
    // Only the misspelled key is reported, so the key starting with an underscore passes without a
    // warning.
    EXPECT_EQ(warnings,
              QStringList{sentence(u"has an unknown setting \"s3_endpont\"; it is ignored."_s)});
}

TEST(ShippedConfigurationTest, ExampleAndDevelopmentFilesLoad) {
    // ZORVEK_SOURCE_DIR comes from the build, so these are the configuration files in the source
    // tree.
    const QString folder = QStringLiteral(ZORVEK_SOURCE_DIR "/config");
    const SettingsResult example = loadSettingsFile(folder + u"/example.json"_s);
    ASSERT_TRUE(std::holds_alternative<Settings>(example)) << errorOf(example).toStdString();
    // The example file uses no custom S3 endpoint and the default number of attempts.
    EXPECT_FALSE(std::get<Settings>(example).s3.usesPathStyle());
    EXPECT_EQ(std::get<Settings>(example).s3.maxAttempts, 3);
    EXPECT_EQ(std::get<Settings>(example).google.authorizationEndpoint.host(),
              u"accounts.google.com");

    const SettingsResult development = loadSettingsFile(folder + u"/development.json"_s);
    ASSERT_TRUE(std::holds_alternative<Settings>(development))
        << errorOf(development).toStdString();
    const Settings& local = std::get<Settings>(development);
    EXPECT_EQ(local.s3.endpoint, QUrl(u"http://127.0.0.1:4569"_s));
    // Every address in the development file must point at the local machine.
    for (const QUrl& url :
         {local.service.gatewayBaseUrl, local.service.relayUrl, local.service.helpSiteUrl,
          local.service.webDashboardUrl, local.firebase.identityToolkitBaseUrl,
          local.firebase.secureTokenBaseUrl, local.google.authorizationEndpoint,
          local.google.tokenEndpoint, local.apple.authorizationEndpoint})
        EXPECT_EQ(url.host(), u"127.0.0.1") << url.toString().toStdString();
}

} // namespace
} // namespace zorvek
