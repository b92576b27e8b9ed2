// Uploads N photos (3-12 MB each) through a tab's upload queue to the running local stack, six at
// a time as the slot coordinator allows, and in the same run PUTs the same bytes to the same S3
// front with `curl --aws-sigv4`, six processes at a time. Prints our time as a ratio to curl's
// and the peak resident memory of the queue's run.
//
//   bench/upload/run [--photos N] [--rounds R]      (needs `scripts/stack up`)
//
// The photos go to an album stored at original size, so no resizing happens and both sides send
// identical bytes; ours also signs each request with the payload's SHA-256, which the curl side
// computes as well (sha256sum) because the S3 front requires it.

#include "core/async/sync_wait.h"
#include "core/async/task.h"
#include "core/async/timer_awaiter.h"
#include "core/config/settings_loader.h"
#include "core/platform/app_paths.h"
#include "cpu_time.h"
#include "features/app_container/app_container.h"
#include "features/auth/controller/auth_controller.h"
#include "features/tab/data/detected_file.h"
#include "features/uploader/controller/uploader_controller.h"
#include "features/workspace/controller/workspace_controller.h"
#include "peak_memory.h"
#include "private_home.h"
#include "stack_bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

namespace zorvek {
namespace {

constexpr auto kAlbum = "evt-demo-product-shoot"; // stored at original size
constexpr auto kSection = "sec-demo-product-shoot-s1";

QTextStream out(stdout);

struct Options {
    int photos = 200;
    int rounds = 1;
    QString config = QStringLiteral(ZORVEK_SOURCE_DIR "/config/local-stack.json");
};

Options parse(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--photos")
            options.photos = args[i + 1].toInt();
        else if (args[i] == u"--rounds")
            options.rounds = args[i + 1].toInt();
        else if (args[i] == u"--config")
            options.config = args[i + 1];
    }
    return options;
}

// Photos of 3 to 12 MB of incompressible bytes, the same every run.
QStringList makeCorpus(const QString& dir, int count) {
    QRandomGenerator random(20261216);
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const qsizetype size = 3'000'000 + static_cast<qsizetype>(random.bounded(9'000'001));
        QByteArray bytes(size, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()),
                         static_cast<qsizetype>(static_cast<std::size_t>(size) / 4));
        const QString path = dir + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QChar(u'0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            qFatal("cannot write the corpus");
        paths << path;
    }
    return paths;
}

using bench::peakRssKiB;
using bench::resetPeakRss;

// curl's own SigV4 PUT of every file, six processes at a time, each hashing its file first.
double curlSeconds(const QStringList& paths, const QJsonObject& config) {
    const QString endpoint = config[u"s3_endpoint"].toString();
    const QString user =
        config[u"s3_access_key_id"].toString() + u':' + config[u"s3_secret_access_key"].toString();
    const QString script =
        QStringLiteral("h=$(sha256sum \"$1\" | cut -d' ' -f1) && "
                       "curl -sS -f -o /dev/null --aws-sigv4 aws:amz:ap-southeast-1:s3 "
                       "--user \"$ZB_USER\" -H \"x-amz-content-sha256: $h\" -T \"$1\" "
                       "\"$ZB_ENDPOINT/zorvek-upload-temp/curl/$(basename \"$1\")\"");
    QProcess xargs;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZB_USER"), user);
    environment.insert(QStringLiteral("ZB_ENDPOINT"), endpoint);
    xargs.setProcessEnvironment(environment);
    xargs.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    xargs.start(QStringLiteral("xargs"),
                {QStringLiteral("-0"), QStringLiteral("-P6"), QStringLiteral("-n1"),
                 QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh")});
    xargs.waitForStarted();
    xargs.write(paths.join(QChar(u'\0')).toUtf8());
    xargs.closeWriteChannel();
    xargs.waitForFinished(-1);
    if (xargs.exitCode() != 0)
        qFatal("curl failed");
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

int run(const Options& options) {
    const QJsonObject config = bench::stackConfig(options.config);
    const QJsonObject stack = config[u"stack"].toObject();
    const SettingsResult loaded = loadSettingsFile(options.config);
    if (!std::holds_alternative<Settings>(loaded))
        qFatal("the stack's configuration does not load");

    QTemporaryDir corpusDir;
    out << "writing " << options.photos << " photos of 3-12 MB...\n";
    out.flush();
    const QStringList paths = makeCorpus(corpusDir.path(), options.photos);
    qint64 bytes = 0;
    for (const QString& path : paths)
        bytes += QFileInfo(path).size();

    double oursTotal = 0;
    double curlTotal = 0;
    double oursCpu = 0;
    double curlCpu = 0;
    qint64 peakKiB = 0;
    for (int round = 0; round < options.rounds; ++round) {
        bench::emptyBucket(stack);
        bench::resetGateway(stack);
        const double childrenBefore = bench::childrenCpuSeconds();
        const double reference = curlSeconds(paths, config);
        curlCpu += bench::childrenCpuSeconds() - childrenBefore;
        bench::emptyBucket(stack);

        AppContainer container(std::get<Settings>(loaded), AppPaths::fromSystem());
        const QString tabId = syncWait(bench::prepareTab(
            container, stack, QString::fromLatin1(kAlbum), QString::fromLatin1(kSection)));
        std::shared_ptr<UploaderController> queue = container.uploader(tabId);
        resetPeakRss();
        QElapsedTimer timer;
        timer.start();
        const double selfBefore = bench::selfCpuSeconds();
        const int failed = syncWait(bench::uploadAll(queue, paths, out));
        const double ours = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        oursCpu += bench::selfCpuSeconds() - selfBefore;
        peakKiB = std::max(peakKiB, peakRssKiB());
        bench::waitForSlotsReturned(container.uploadSlotCoordinator(), tabId);
        container.dispose(tabId);
        if (failed != 0)
            qFatal("%d photos failed", failed);

        out << QStringLiteral("round %1: queue/curl = %2\n")
                   .arg(round + 1)
                   .arg(ours / reference, 0, 'f', 3);
        out.flush();
        oursTotal += ours;
        curlTotal += reference;
    }
    out << QStringLiteral("%1 photos, %2 MB each round, six at a time\n")
               .arg(options.photos)
               .arg(static_cast<double>(bytes) / 1e6, 0, 'f', 0);
    out << QStringLiteral("upload queue time / curl time: %1 (goal <= 1.15)\n")
               .arg(oursTotal / curlTotal, 0, 'f', 3);
    out << QStringLiteral("CPU time, upload queue / curl side (the stack's not counted): %1\n")
               .arg(oursCpu / curlCpu, 0, 'f', 3);
    out << QStringLiteral("peak resident memory during the queue's run: %1 MB\n")
               .arg(static_cast<double>(peakKiB) / 1024.0, 0, 'f', 0);
    return 0;
}

} // namespace
} // namespace zorvek

int main(int argc, char** argv) {
    QTemporaryDir home;
    zorvek::bench::usePrivateHome(home);
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvek Uploader Bench"));
    QCoreApplication app(argc, argv);
    return zorvek::run(zorvek::parse(QCoreApplication::arguments()));
}
