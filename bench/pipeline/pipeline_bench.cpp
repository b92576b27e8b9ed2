// End to end: N photos of 24 MP (6000 x 4000, about 10 MB each) go through a tab's upload queue
// into an album whose settings ask for 2400 px, on the local stack: read, decode, resize,
// encode, hash, sign, put into the bucket and link, six at a time as the slot coordinator
// allows, with the image processor's two workers. The floor of any resize is decoding every
// photo in full, so the reference, measured in the same run, is `djpeg` decoding the same files
// two at a time (the two cores the image workers have). Prints the floor's time as a ratio to
// ours (goal >= 0.8) and the peak resident memory of the queue's run.
//
//   bench/pipeline/run [--photos N] [--rounds R] [--corpus DIR] [--perf]
//
// --perf records the queue's run (not the reference) with `perf record -g` into
// build/bench-pipeline.perf.data.

#include "core/async/sync_wait.h"
#include "core/config/settings_loader.h"
#include "core/imaging/jpeg_encoder.h"
#include "core/platform/app_paths.h"
#include "cpu_time.h"
#include "peak_memory.h"
#include "photo_pixels.h"
#include "private_home.h"
#include "stack_bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <optional>

namespace zorvek {
namespace {

constexpr auto kAlbum = "evt-demo-wedding-lena-marco";
constexpr auto kSection = "sec-demo-wedding-lena-marco-s2";
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Distinct pictures; the rest of the photos are copies of them under other names.
constexpr int kDistinct = 8;

QTextStream out(stdout);

struct Options {
    int photos = 40;
    int rounds = 1;
    bool perf = false;
    QString config = QStringLiteral(ZORVEK_SOURCE_DIR "/config/local-stack.json");
    QString corpus = QStringLiteral(ZORVEK_SOURCE_DIR "/build/bench-pipeline-corpus");
};

Options parse(const QStringList& args) {
    Options options;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == u"--perf")
            options.perf = true;
        else if (args[i] == u"--photos" && hasValue)
            options.photos = args[++i].toInt();
        else if (args[i] == u"--rounds" && hasValue)
            options.rounds = args[++i].toInt();
        else if (args[i] == u"--config" && hasValue)
            options.config = args[++i];
        else if (args[i] == u"--corpus" && hasValue)
            options.corpus = args[++i];
    }
    return options;
}

// kDistinct 24 MP JPEGs at quality 92, made once and kept in `dir`, then `count` names for them
// in a fresh folder (hard links where the file system allows, so nothing is copied).
QStringList makeCorpus(const QString& dir, const QString& names, int count) {
    QDir().mkpath(dir);
    QStringList distinct;
    for (int i = 0; i < kDistinct; ++i) {
        const QString path = dir + QStringLiteral("/photo-%1.jpg").arg(i);
        distinct << path;
        if (QFileInfo::exists(path))
            continue;
        out << "making " << path << "...\n";
        out.flush();
        const auto pixels = bench::photoPixels(kWidth, kHeight, static_cast<unsigned>(i + 1));
        const QByteArray jpeg =
            imaging::encodeJpeg(pixels.data(), {kWidth, kHeight}, 3, 92, imaging::JpegMetadata{});
        QFile file(path + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
            qFatal("cannot write the corpus");
        file.close();
        QFile::rename(path + QStringLiteral(".part"), path);
    }
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = names + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QChar(u'0'));
        const QString source = distinct.at(i % kDistinct);
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) !=
                0 &&
            !QFile::copy(source, path))
            qFatal("cannot name the corpus");
        paths << path;
    }
    return paths;
}

// Every file decoded in full by djpeg, two processes at a time.
double floorSeconds(const QStringList& paths) {
    QProcess xargs;
    xargs.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    xargs.start(QStringLiteral("xargs"),
                {QStringLiteral("-0"), QStringLiteral("-P2"), QStringLiteral("-n1"),
                 QStringLiteral("djpeg"), QStringLiteral("-outfile"), QStringLiteral("/dev/null")});
    xargs.waitForStarted();
    xargs.write(paths.join(QChar(u'\0')).toUtf8());
    xargs.closeWriteChannel();
    xargs.waitForFinished(-1);
    if (xargs.exitStatus() != QProcess::NormalExit || xargs.exitCode() != 0)
        qFatal("djpeg failed (is libjpeg-turbo-progs installed?)");
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// `perf record` attached to this process until stopped.
class PerfRecording {
public:
    explicit PerfRecording(const QString& output) {
        m_perf.setProcessChannelMode(QProcess::ForwardedChannels);
        m_perf.start(QStringLiteral("perf"),
                     {QStringLiteral("record"), QStringLiteral("-g"), QStringLiteral("-F"),
                      QStringLiteral("499"), QStringLiteral("-o"), output, QStringLiteral("-p"),
                      QString::number(QCoreApplication::applicationPid())});
        if (!m_perf.waitForStarted())
            qFatal("perf did not start (is linux-perf installed?)");
        QThread::msleep(500); // perf attaches to every thread before it samples
    }
    ~PerfRecording() {
        ::kill(static_cast<pid_t>(m_perf.processId()), SIGINT);
        m_perf.waitForFinished(60'000);
    }

private:
    QProcess m_perf;
};

int run(const Options& options) {
    const QJsonObject config = bench::stackConfig(options.config);
    const QJsonObject stack = config[u"stack"].toObject();
    const SettingsResult loaded = loadSettingsFile(options.config);
    if (!std::holds_alternative<Settings>(loaded))
        qFatal("the stack's configuration does not load");

    QTemporaryDir names;
    const QStringList paths = makeCorpus(options.corpus, names.path(), options.photos);
    qint64 bytes = 0;
    for (const QString& path : paths)
        bytes += QFileInfo(path).size();

    double oursTotal = 0;
    double floorTotal = 0;
    double oursCpu = 0;
    double floorCpu = 0;
    qint64 peakKiB = 0;
    for (int round = 0; round < options.rounds; ++round) {
        // The files are read once before either side runs, so both find them in the page cache.
        for (const QString& path : paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                file.readAll();
        }
        const double childrenBefore = bench::childrenCpuSeconds();
        const double reference = floorSeconds(paths);
        floorCpu += bench::childrenCpuSeconds() - childrenBefore;
        bench::emptyBucket(stack);
        bench::resetGateway(stack);
        // The album asks for 2400 px ("medium").
        bench::adminCall(stack[u"admin_url"].toString() +
                             QStringLiteral("/events/%1/settings").arg(QString::fromLatin1(kAlbum)),
                         stack[u"admin_token"].toString(), "PUT",
                         QByteArrayLiteral(R"({"uploadResolution": "medium"})"));

        AppContainer container(std::get<Settings>(loaded), AppPaths::fromSystem());
        const QString tabId = syncWait(bench::prepareTab(
            container, stack, QString::fromLatin1(kAlbum), QString::fromLatin1(kSection)));
        std::shared_ptr<UploaderController> queue = container.uploader(tabId);
        bench::resetPeakRss();
        std::optional<PerfRecording> perf;
        if (options.perf)
            perf.emplace(QStringLiteral(ZORVEK_SOURCE_DIR "/build/bench-pipeline.perf.data"));
        QElapsedTimer timer;
        timer.start();
        const double selfBefore = bench::selfCpuSeconds();
        const int failed = syncWait(bench::uploadAll(queue, paths, out), std::chrono::minutes(20));
        const double ours = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        oursCpu += bench::selfCpuSeconds() - selfBefore;
        perf.reset();
        peakKiB = std::max(peakKiB, bench::peakRssKiB());
        bench::waitForSlotsReturned(container.uploadSlotCoordinator(), tabId);
        container.dispose(tabId);
        if (failed != 0)
            qFatal("%d photos failed", failed);

        out << QStringLiteral("round %1: floor/queue = %2\n")
                   .arg(round + 1)
                   .arg(reference / ours, 0, 'f', 3);
        out.flush();
        oursTotal += ours;
        floorTotal += reference;
    }
    out << QStringLiteral("%1 photos of %2x%3 (%4 MB), 2400 px album, six upload slots, two "
                          "image workers\n")
               .arg(options.photos)
               .arg(kWidth)
               .arg(kHeight)
               .arg(static_cast<double>(bytes) / 1e6, 0, 'f', 0);
    out << QStringLiteral("two parallel djpeg full decodes / upload queue: %1 (goal >= 0.80)\n")
               .arg(floorTotal / oursTotal, 0, 'f', 3);
    out << QStringLiteral("CPU time, djpeg / this process's queue run (the stack's not counted): "
                          "%1\n")
               .arg(floorCpu / oursCpu, 0, 'f', 3);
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
