/*
 * Serves a configurable release for the version check, along with the installer downloads. The
 * release is stored as JSON text under the store's "release" setting. release() reads it back and
 * fills a default for each missing member. updateRelease() checks the changes, merges them onto
 * that document and saves it whole. versionAnswer() builds the reply from the same document and
 * then bends it as its variant says. download() reads the installer bytes, signature and signing
 * key from the installer repository on each request.
 */
#include "version_service.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace zorvek::standin {

namespace {

// Every way the answer can be wrong on purpose, besides "valid".
constexpr std::array<const char*, 10> variants{"valid",
                                               "versionCodeAsString",
                                               "versionCodeAsReal",
                                               "missingVersionName",
                                               "missingVersionCode",
                                               "missingDownloadUrl",
                                               "releaseNotesNotText",
                                               "notAnObject",
                                               "notJson",
                                               "emptyBody"};

// True only for an exact match with one of the ten names, "valid" included, so updateRelease
// refuses any variant the answer code does not know.
bool isVariant(const std::string& name) {
    return std::find(variants.begin(), variants.end(), name) != variants.end();
}

} // namespace

VersionService::VersionService(StandinStore& store, InstallerRepository& installer)
    : m_store(store)
    , m_installer(installer) {}

// Both handlers capture this, so the service must outlive every use of the router's handlers.
void VersionService::addRoutes(Router& router) {
    router.add("GET", QStringLiteral("/version"),
               [this](const HttpRequest& request, const RouteParams&) {
                   return readyResponse(versionAnswer(request));
               });
    router.add("GET", QStringLiteral("/downloads/{file}"),
               [this](const HttpRequest&, const RouteParams& params) {
                   return readyResponse(download(params.value(QStringLiteral("file"))));
               });
}

Json VersionService::release() {
    const std::optional<std::string> saved = m_store.setting("release");
    // Unreadable or non-object saved text falls through to an empty object below, so every member
    // then takes its default.
    Json document = saved ? Json::parse(*saved, nullptr, false) : Json();
    if (!document.is_object())
        document = Json::object();
    // Each member comes from the saved document or its default; for example, a saved
    // {"versionCode": 5} gives versionName "1.0.0", versionCode 5, null notes and address, and
    // variant "valid", while unknown saved members are dropped.
    Json release = {{"versionName", document.value("versionName", "1.0.0")},
                    {"versionCode", document.value("versionCode", 1LL)},
                    {"releaseNotes", document.value("releaseNotes", Json(nullptr))},
                    {"downloadUrl", document.value("downloadUrl", Json(nullptr))},
                    {"variant", document.value("variant", "valid")}};
    return release;
}

std::optional<QString> VersionService::updateRelease(const Json& changes) {
    if (!changes.is_object())
        return QStringLiteral("The release is a JSON object");
    // Changes merge onto the current release, so members not named keep their values; the first
    // bad member returns an error before setSetting runs, so nothing from that call is saved.
    Json next = release();
    for (const auto& [name, value] : changes.items()) {
        if (name == "versionName" && value.is_string()) {
            next[name] = value;
        } else if (name == "versionCode" && value.is_number_integer() &&
                   value.get<long long>() >= 0) {
            next[name] = value;
        } else if ((name == "releaseNotes" || name == "downloadUrl") &&
                   (value.is_string() || value.is_null())) {
            next[name] = value;
        } else if (name == "variant" && value.is_string() && isVariant(value.get<std::string>())) {
            next[name] = value;
        } else {
            // Builds the accepted variant names joined by ", " for the error sentence, e.g.
            // "valid, versionCodeAsString, ...".
            QString allowed;
            for (const char* variant : variants)
                allowed += (allowed.isEmpty() ? QString() : QStringLiteral(", ")) +
                           QString::fromLatin1(variant);
            return QStringLiteral("\"%1\" is not a release member or has the wrong type "
                                  "(versionName: text, versionCode: whole number, "
                                  "releaseNotes/downloadUrl: text or null, variant: one of %2)")
                .arg(QString::fromStdString(name), allowed);
        }
    }
    m_store.setSetting("release", next.dump());
    return std::nullopt;
}

HttpResponse VersionService::versionAnswer(const HttpRequest& request) {
    // Only "windows" has a release: a missing or empty platform answers 400, any other platform
    // 404.
    const std::optional<QString> platform = request.queryValue(u"platform");
    if (!platform || platform->isEmpty())
        return HttpResponse::error(400, QStringLiteral("platform is required"));
    if (*platform != u"windows")
        return HttpResponse::error(404,
                                   QStringLiteral("No release for platform %1").arg(*platform));

    const Json stored = release();
    // A stored text address is used as given; otherwise the address points at this service's own
    // download route, with the installer name percent-encoded, e.g. "setup 1.exe" becomes
    // "{base}/downloads/setup%201.exe".
    QString downloadUrl =
        stored["downloadUrl"].is_string()
            ? QString::fromStdString(stored["downloadUrl"].get<std::string>())
            : QStringLiteral("{base}/downloads/") +
                  QString::fromLatin1(QUrl::toPercentEncoding(m_installer.fileName()));
    // "{base}" becomes the request's origin in both cases, stored addresses included.
    downloadUrl.replace(QStringLiteral("{base}"), request.origin);

    Json answer = {{"versionName", stored["versionName"]},
                   {"versionCode", stored["versionCode"]},
                   {"downloadUrl", downloadUrl.toStdString()},
                   {"releaseNotes", stored["releaseNotes"]}};
    // Each variant spoils one thing: versionCodeAsReal turns 5 into 5.5 so it is no whole number,
    // notAnObject wraps the answer in a one-element array, and notJson and emptyBody still answer
    // 200 but return before any JSON is built.
    const std::string variant = stored["variant"].get<std::string>();
    if (variant == "versionCodeAsString")
        answer["versionCode"] = std::to_string(stored["versionCode"].get<long long>());
    else if (variant == "versionCodeAsReal")
        answer["versionCode"] = static_cast<double>(stored["versionCode"].get<long long>()) + 0.5;
    else if (variant == "missingVersionName")
        answer.erase("versionName");
    else if (variant == "missingVersionCode")
        answer.erase("versionCode");
    else if (variant == "missingDownloadUrl")
        answer.erase("downloadUrl");
    else if (variant == "releaseNotesNotText")
        answer["releaseNotes"] = 7;
    else if (variant == "notAnObject")
        answer = Json::array({answer});
    else if (variant == "notJson")
        return HttpResponse::text(200, "<html><body>Release information</body></html>",
                                  "text/html; charset=utf-8");
    else if (variant == "emptyBody")
        return HttpResponse::text(200, QByteArray(), "application/json");
    return HttpResponse::json(200, answer);
}

HttpResponse VersionService::download(const QString& fileName) {
    const QString installerName = m_installer.fileName();
    // Exactly three names are served: the installer name, that name plus ".sig", and
    // "signing-key"; any other name, or a missing installer or signature, answers 404.
    if (fileName == installerName) {
        const std::optional<QByteArray> bytes = m_installer.bytes();
        if (!bytes)
            return HttpResponse::error(404, QStringLiteral("File not found"));
        HttpResponse response = HttpResponse::text(200, *bytes, "application/octet-stream");
        response.headers.append(
            {"Content-Disposition", "attachment; filename=\"" + installerName.toUtf8() + '"'});
        // Whether the body is closed by the connection instead of by a stated length follows the
        // repository's omitLength setting.
        response.closeDelimited = m_installer.omitLength();
        return response;
    }
    if (fileName == installerName + QStringLiteral(".sig")) {
        const std::optional<Json> signature = m_installer.signatureDocument();
        if (!signature)
            return HttpResponse::error(404, QStringLiteral("File not found"));
        return HttpResponse::json(200, *signature);
    }
    if (fileName == u"signing-key") {
        // The public key goes out as base64 text with the algorithm always named "ed25519".
        return HttpResponse::json(
            200, {{"publisher", m_installer.publisher().toStdString()},
                  {"algorithm", "ed25519"},
                  {"publicKey", m_installer.publicKey().toBase64().toStdString()}});
    }
    return HttpResponse::error(404, QStringLiteral("File not found"));
}

} // namespace zorvek::standin
