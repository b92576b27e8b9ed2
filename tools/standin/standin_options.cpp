/*
 * Turns the program's argument list into StandinOptions, or into a Help holding the parser's
 * generated text, or into one sentence about the first problem found. The checks run in a fixed
 * order: parser errors, then --help, then stray positional arguments, then each option group, so
 * the first failing check alone decides the message. Options that are not given keep the defaults
 * of StandinOptions, except data, seed, project and admin token, which must be given with a value.
 */
#include "standin_options.h"

#include <QCommandLineParser>

namespace zorvek::standin {

namespace {

std::optional<QUrl> httpUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
        url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

std::variant<StandinOptions, StandinOptions::Help, QString>
StandinOptions::parse(const QStringList& arguments) {
    StandinOptions options;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The local stand-in for the Zorvek service: gateway, sign-in relay, OAuth "
                       "pages, version service and web pages, with an admin interface under "
                       "/admin."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    // Every option built here takes a value, because the third argument is the value name shown in
    // the help; the literals are Latin-1.
    const auto option = [](const char* name, const char* description, const char* value) {
        return QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(description),
                                  QString::fromLatin1(value));
    };
    const QCommandLineOption host = option("host", "Address to listen on (127.0.0.1).", "host");
    const QCommandLineOption port =
        option("port", "Port to listen on; 0 picks a free one (8790).", "port");
    const QCommandLineOption data =
        option("data", "Folder of the SQLite file and installer; a fresh one is seeded.", "dir");
    const QCommandLineOption seed = option("seed", "Seed file (tools/stack/seed.json).", "file");
    const QCommandLineOption adminToken =
        option("admin-token", "Token the admin interface requires in X-Admin-Token.", "token");
    const QCommandLineOption authEmulator =
        option("auth-emulator", "Address of the Firebase Auth emulator.", "url");
    const QCommandLineOption project =
        option("firebase-project", "Firebase project the ID tokens are issued for.", "id");
    const QCommandLineOption s3Direct =
        option("s3-direct", "Address of the S3 server, asked whether linked objects exist.", "url");
    const QCommandLineOption bucket = option("bucket", "The upload bucket's name.", "name");
    const QCommandLineOption googleClientId =
        option("google-client-id", "Google OAuth client id the pages accept.", "id");
    const QCommandLineOption googleClientSecret = option(
        "google-client-secret", "Google OAuth client secret the token endpoint accepts.", "secret");
    const QCommandLineOption appleServicesId =
        option("apple-services-id", "Apple Services ID the page accepts.", "id");
    const QCommandLineOption publisher =
        option("installer-publisher", "Publisher named in the installer's signature.", "name");
    parser.addOptions({help, host, port, data, seed, adminToken, authEmulator, project, s3Direct,
                       bucket, googleClientId, googleClientSecret, appleServicesId, publisher});

    // Unknown options or an option missing its value fail here, and the parser's own error text is
    // returned unchanged.
    if (!parser.parse(arguments))
        return parser.errorText();
    // Checked before any requirement, so --help works even when required options are absent.
    if (parser.isSet(help))
        return Help{parser.helpText()};
    if (!parser.positionalArguments().isEmpty())
        return QStringLiteral("Unexpected argument \"%1\"")
            .arg(parser.positionalArguments().first());

    if (parser.isSet(host))
        options.host = parser.value(host);
    // toUInt rejects signs and non-digits; the bound check keeps the cast from wrapping, for
    // example 70000 would otherwise become port 4464.
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value > 65535)
            return QStringLiteral("--port must be a port number from 0 to 65535");
        options.port = static_cast<quint16>(value);
    }
    // Only the value is tested, not isSet, so "--data=" counts as missing just like leaving it
    // out; the message uses the option's first name, giving "--data is required".
    for (const auto& [required, target] :
         {std::pair{&data, &options.dataDir}, std::pair{&seed, &options.seedPath},
          std::pair{&project, &options.firebaseProject}}) {
        if (parser.value(*required).isEmpty())
            return QStringLiteral("--%1 is required").arg(required->names().first());
        *target = parser.value(*required);
    }
    // Absent and empty tokens both end up as an empty byte array and are rejected alike.
    options.adminToken = parser.value(adminToken).toUtf8();
    if (options.adminToken.isEmpty())
        return QStringLiteral("--admin-token is required");
    // These two stay nullopt when not given; a given value that httpUrl rejects returns the error,
    // and the partly filled options are discarded with it.
    for (const auto& [name, target] : {std::pair{&authEmulator, &options.authEmulator},
                                       std::pair{&s3Direct, &options.s3Direct}}) {
        if (!parser.isSet(*name))
            continue;
        *target = httpUrl(parser.value(*name));
        if (!*target)
            return QStringLiteral("--%1 must be an http or https address")
                .arg(name->names().first());
    }
    // Overwrites only when the option is set, then requires a non-empty result, so the defaults
    // pass but an explicit empty value such as "--bucket=" fails.
    const auto text = [&](const QCommandLineOption& source, QString* target) {
        if (parser.isSet(source))
            *target = parser.value(source);
        return !target->isEmpty();
    };
    // The || chain stops at the first empty value, and the one message covers all five options
    // together.
    if (!text(bucket, &options.bucket) || !text(googleClientId, &options.googleClientId) ||
        !text(googleClientSecret, &options.googleClientSecret) ||
        !text(appleServicesId, &options.appleServicesId) ||
        !text(publisher, &options.installerPublisher))
        return QStringLiteral("--bucket, --google-client-id, --google-client-secret, "
                              "--apple-services-id and --installer-publisher need a value");
    return options;
}

} // namespace zorvek::standin
