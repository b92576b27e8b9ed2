#pragma once

// What the benchmarks that run against the local stack share: its configuration, its admin
// calls, a signed-in tab on an album, and a queue run to its end.

#include "core/async/task.h"
#include "core/async/timer_awaiter.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"
#include "features/tab/data/detected_file.h"
#include "features/uploader/controller/upload_slot_coordinator.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/workspace/controller/workspace_controller.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextStream>

#include <memory>

namespace zorvek::bench {

// The whole of config/local-stack.json.
inline QJsonObject stackConfig(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the local stack is not running (no %s); start it with scripts/stack up",
               qPrintable(path));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// One admin call (X-Admin-Token) with a JSON body or none; fails the benchmark on an error.
inline void adminCall(const QString& url, const QString& token, const QByteArray& method,
                      const QByteArray& body = {}) {
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("X-Admin-Token", token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (reply->error() != QNetworkReply::NoError)
        qFatal("%s %s failed: %s", method.constData(), qPrintable(url),
               qPrintable(reply->errorString()));
    reply->deleteLater();
}

// Empties the bucket and forgets the S3 front's faults and requests.
inline void emptyBucket(const QJsonObject& stack) {
    adminCall(stack[u"s3_admin_url"].toString() + QStringLiteral("/reset"),
              stack[u"admin_token"].toString(), "POST");
}

// Puts the stand-in back to its seed: every round links hundreds of megabytes, and the demo
// account's storage allowance would otherwise run out after a few dozen runs.
inline void resetGateway(const QJsonObject& stack) {
    adminCall(stack[u"admin_url"].toString() + QStringLiteral("/reset"),
              stack[u"admin_token"].toString(), "POST");
}

// The demo account signed in and a new tab on the album and section.
inline Task<QString> prepareTab(AppContainer& container, QJsonObject stack, QString albumId,
                                QString sectionId) {
    AuthController& auth = container.authController();
    auto signIn = auth.signIn(stack[u"demo_email"].toString(), stack[u"demo_password"].toString());
    co_await std::move(signIn);
    if (!auth.currentUser())
        qFatal("the demo account could not sign in");
    WorkspaceController& workspace = container.workspaceController();
    auto built = workspace.whenBuilt();
    co_await std::move(built);
    auto add = workspace.addTab();
    co_await std::move(add);
    const QString tabId = workspace.state().value()->tabs.last().tabId;
    auto album = workspace.updateTabAlbum(tabId, QStringLiteral("Bench album"), sectionId,
                                          QStringLiteral("Bench section"));
    co_await std::move(album);
    auto target = workspace.updateTabEventTarget(tabId, albumId);
    co_await std::move(target);
    co_return tabId;
}

// Enqueues every photo, waits until none is waiting or uploading, and answers how many failed
// (each listed on `out`). A full storage allowance stops the queue with photos still waiting, so
// it ends the benchmark instead of a wait that would never end.
inline Task<int> uploadAll(std::shared_ptr<UploaderController> queue, QStringList paths,
                           QTextStream& out) {
    for (const QString& path : paths)
        queue->enqueue(DetectedFile{.path = path,
                                    .fileName = QFileInfo(path).fileName(),
                                    .detectedAt = QDateTime::currentDateTime()});
    while (!queue->state().pending().isEmpty() || !queue->state().active().isEmpty()) {
        if (queue->state().storageFull)
            qFatal("the demo account's storage allowance is used up and the queue stopped; "
                   "scripts/stack reset gives it back");
        auto wait = delay(std::chrono::milliseconds(20));
        co_await std::move(wait);
    }
    int failed = 0;
    for (const UploadTask& task : queue->state().tasks)
        if (task.status == UploadStatus::failed) {
            ++failed;
            out << "  failed: " << task.file.fileName << ": " << task.error.value_or(QString())
                << '\n';
        }
    co_return failed;
}

// Runs the event loop until the tab holds no upload slot: a task shows as done before its upload
// has written its result and given its slot back, and the container must outlive that.
inline void waitForSlotsReturned(const UploadSlotCoordinator& coordinator, const QString& tabId) {
    QEventLoop loop;
    while (coordinator.activeCount(tabId) > 0)
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
}

} // namespace zorvek::bench
