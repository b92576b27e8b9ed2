#include "update_screenshots.h"

#include "app/item_tree.h"
#include "core/async/sync_wait.h"
#include "core/logging/log.h"
#include "core/network/http_client.h"
#include "core/platform/program_version.h"
#include "features/dashboard/presentation/dashboard_view_model.h"
#include "features/updater/presentation/update_view_model.h"
#include "screenshot_session.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

#include <chrono>
#include <nlohmann/json.hpp>

namespace zorvek::screenshots {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Status = UpdateViewModel::Status;

// The stand-in's admin interface, as far as these pictures need it.
class StandinAdmin {
public:
    // Parses the file as JSON and takes admin_url and admin_token from its "stack" object. A
    // missing file or member leaves the URL or token empty.
    explicit StandinAdmin(const QString& configFile)
        : m_client(HttpTimeouts{.connect = 10s, .receive = 30s}) {
        QFile file(configFile);
        file.open(QIODevice::ReadOnly);
        const QJsonObject stack = QJsonDocument::fromJson(file.readAll())["stack"_L1].toObject();
        m_adminUrl = stack["admin_url"_L1].toString();
        m_token = stack["admin_token"_L1].toString().toUtf8();
    }

    // Sends one request to the admin URL joined with `path`, blocking for up to 30 seconds. A
    // non-null `body` is sent as JSON and takes precedence over `raw`. Otherwise a non-empty `raw`
    // is sent as octet-stream, and with neither the request has no body. Any non-success response
    // is logged with its method, path and reason, and yields nullopt.
    std::optional<nlohmann::json> call(const QByteArray& method, const QString& path,
                                       const nlohmann::json& body = nullptr, QByteArray raw = {}) {
        HttpRequest request{.method = method, .url = QUrl(m_adminUrl + path)};
        request.setHeader("X-Admin-Token", m_token);
        if (!body.is_null()) {
            request.contentType = "application/json";
            request.body = QByteArray::fromStdString(body.dump());
        } else if (!raw.isEmpty()) {
            request.contentType = "application/octet-stream";
            request.body = std::move(raw);
        }
        const HttpResponse response = syncWait(m_client.send(std::move(request)), 30s);
        if (!response.isSuccess()) {
            consoleLine(u"[screenshots] stand-in admin %1 %2: %3"_s.arg(
                QString::fromLatin1(method), path, response.failureMessage));
            return std::nullopt;
        }
        // With exceptions off, a successful answer whose body is not JSON gives a discarded json
        // value rather than nullopt, so callers that test only the optional count it as success.
        return nlohmann::json::parse(response.body.cbegin(), response.body.cend(), nullptr, false);
    }

    // Fetches an absolute URL without the admin base or token. An empty array means failure, so a
    // failure cannot be told apart from an empty file.
    QByteArray download(const QString& url) {
        const HttpResponse response = syncWait(m_client.send(HttpRequest{.url = QUrl(url)}), 30s);
        return response.isSuccess() ? response.body : QByteArray();
    }

private:
    HttpClient m_client;
    QString m_adminUrl;
    QByteArray m_token;
};

// Follows the window to the object named zorvekApp, then its "dashboard" property, then update().
// The result is null at any missing link, so callers can poll it before the shell exists.
UpdateViewModel* updates(ScreenshotSession& session) {
    QObject* shell = session.window().findChild<QObject*>(u"zorvekApp"_s);
    auto* dashboard = shell ? shell->property("dashboard").value<DashboardViewModel*>() : nullptr;
    return dashboard ? dashboard->update() : nullptr;
}

// Polls until the view model exists and reports `status`, for up to 20 seconds by default. On
// timeout it logs the awaited status as its integer value and returns false.
bool waitForStatus(ScreenshotSession& session, Status status, int timeoutMs = 20000) {
    const bool reached = session.waitFor(
        [&] { return updates(session) && updates(session)->status() == status; }, timeoutMs);
    if (!reached)
        consoleLine(u"[screenshots] the update flow did not reach status %1"_s.arg(int(status)));
    return reached;
}

// The update dialog (a popup, whose items hang outside the window's item tree until it opens;
// the other dialogs' items have the same names) and the items inside it. The popup is an object
// child of the checker that declares it, and the checker, a repeater's delegate, is no object
// child of the window's items: it is found through the item tree first.
QObject* updateDialog(ScreenshotSession& session) {
    QQuickItem* checker = findItemInTree(session.window().contentItem(), u"updateChecker"_s);
    return checker ? checker->findChild<QObject*>(u"updateDialog"_s) : nullptr;
}

// A dialog counts as open only when its "opened" property is true; merely existing is not enough.
bool dialogOpen(ScreenshotSession& session) {
    QObject* dialog = updateDialog(session);
    return dialog && dialog->property("opened").toBool();
}

// Looks the named item up inside the dialog's contentItem. It refuses, and logs the name, unless
// the item is both visible and enabled, so a click never goes to a hidden or disabled button. The
// click lands on the item's centre, mapped into scene coordinates.
bool clickInDialog(ScreenshotSession& session, const QString& name) {
    QObject* dialog = updateDialog(session);
    auto* content = dialog ? dialog->property("contentItem").value<QQuickItem*>() : nullptr;
    QQuickItem* item = content ? findItemInTree(content, name) : nullptr;
    if (!item || !item->isVisible() || !item->isEnabled()) {
        consoleLine(u"[screenshots] not clickable in the update dialog: "_s + name);
        return false;
    }
    session.window().grabWindow();
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&session.window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// Waits with the session's default timeout for the dialog to open, lets the scene settle, then
// captures it under `name`. Returns false if the dialog never opens or the capture fails.
bool shootDialog(ScreenshotSession& session, const QString& name) {
    if (!session.waitFor([&] { return dialogOpen(session); }))
        return false;
    session.settle();
    return session.shoot(name);
}

// Offers the build, runs "Update", photographs the download once it is under way, and waits for
// it to end (in an error, the signature being withheld).
bool downloadShot(ScreenshotSession& session, const QString& name, bool lengthKnown) {
    // Assumes the view model exists, which updateDialogStates checked before any shot. The chain
    // below stops at the first step that fails: offer available, dialog open, Update clicked,
    // status Downloading.
    updates(session)->checkForUpdate();
    if (!waitForStatus(session, Status::Available) ||
        !session.waitFor([&] { return dialogOpen(session); }) ||
        !clickInDialog(session, u"dialogConfirmButton"_s) ||
        !waitForStatus(session, Status::Downloading))
        return false;
    // With a known length the shot waits for progress 0.3, so the bar is visibly part filled. With
    // 48 KiB sent 2 KiB per 100 ms, that is about 8 chunks, under a second in.
    if (lengthKnown && !session.waitFor([&] { return updates(session)->progress() >= 0.3; }))
        return false;
    // Without a length, progress cannot be measured, so it waits a fixed second of the roughly two
    // and a half seconds the body takes.
    if (!lengthKnown)
        session.settle(1000);
    if (!shootDialog(session, name))
        return false;
    // The withheld signature turns a finished download into Error, which is allowed up to two
    // minutes. Also waiting for the dialog to close means the next step starts with no dialog
    // open.
    return waitForStatus(session, Status::Error, 120000) &&
           session.waitFor([&] { return !dialogOpen(session); });
}

} // namespace

// Reads the current release and installer first so they can be put back. If either read fails, or
// the view model is absent, it changes nothing and returns false.
bool updateDialogStates(ScreenshotSession& session, const QString& configFile) {
    StandinAdmin admin(configFile);
    const std::optional<nlohmann::json> release = admin.call("GET", u"/version"_s);
    const std::optional<nlohmann::json> installer = admin.call("GET", u"/installer"_s);
    if (!release || !installer || !updates(session))
        return false;
    // The original bytes are fetched from the installer's own download URL before they are
    // replaced. The file name is percent-encoded into the PUT query, so names containing spaces or
    // ampersands survive.
    const QString fileName = QString::fromStdString(installer->value("fileName", ""));
    const QByteArray originalBytes =
        admin.download(QString::fromStdString(installer->value("url", "")));
    const QString putPath =
        u"/installer?fileName=%1"_s.arg(QString::fromLatin1(QUrl::toPercentEncoding(fileName)));

    // 48 KiB sent 2 KiB at a time, a tenth of a second apart: about two and a half seconds.
    admin.call("PUT", putPath, nullptr, QByteArray(48 * 1024, '#'));
    // A missing signature keeps every download from ending in a started installer. omitLength
    // false keeps the length known for the first shots.
    admin.call("PUT", u"/installer/options"_s, {{"signature", "missing"}, {"omitLength", false}});
    // The offered version code is one above the running build's number, so the app sees the
    // release as newer. A non-numeric build number gives 0 from toLongLong, and then code 1.
    admin.call("PUT", u"/version"_s,
               {{"versionName", "1.1.0"},
                {"versionCode", programBuildNumber().toLongLong() + 1},
                {"variant", "valid"},
                {"downloadUrl", nullptr}});
    // Holds the slow fault's answer so its id can be deleted after the run, even when a later step
    // fails.
    std::optional<nlohmann::json> slow;

    bool shot = false;
    // An immediately invoked lambda, so any failed step can simply return and still reach the
    // restoration below. `shot` is set only by the last download shot.
    [&] {
        updates(session)->checkForUpdate();
        if (!waitForStatus(session, Status::Available) || !shootDialog(session, u"update-offer"_s))
            return;
        // The first download fails at once; the dialog offers Retry.
        admin.call("POST", u"/faults"_s,
                   {{"path", "/downloads/*"},
                    {"kind", "status"},
                    {"status", 503},
                    {"body", "unavailable"},
                    {"times", 1}});
        // Cancel rather than Retry, so the next download starts from a fresh check in
        // downloadShot.
        if (!clickInDialog(session, u"dialogConfirmButton"_s) ||
            !waitForStatus(session, Status::Error) ||
            !shootDialog(session, u"update-download-failed"_s) ||
            !clickInDialog(session, u"dialogCancelButton"_s))
            return;
        // The faults catch in the order they were made: the slow one only after the failure.
        slow = admin.call("POST", u"/faults"_s,
                          {{"path", "/downloads/*"},
                           {"kind", "slow_body"},
                           {"chunkBytes", 2048},
                           {"intervalMs", 100}});
        if (!downloadShot(session, u"update-downloading"_s, true))
            return;
        // Only the length option changes for the last shot; the slow fault is still registered.
        admin.call("PUT", u"/installer/options"_s, {{"omitLength", true}});
        shot = downloadShot(session, u"update-downloading-no-length"_s, false);
    }();

    // Restoration runs in every case. It removes the slow fault by id, then puts back the original
    // bytes, the saved signature and length options (valid and false when the description lacks
    // them) and the saved release.
    if (slow)
        admin.call("DELETE", u"/faults/%1"_s.arg(slow->value("id", 0)));
    admin.call("PUT", putPath, nullptr, originalBytes);
    admin.call("PUT", u"/installer/options"_s,
               {{"signature", installer->value("signature", "valid")},
                {"omitLength", installer->value("omitLength", false)}});
    admin.call("PUT", u"/version"_s, *release);
    updates(session)->dismiss();
    return shot;
}

} // namespace zorvek::screenshots
