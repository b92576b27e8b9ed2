// Photos per second of the imaging pipeline against reference tools, every figure a ratio of two
// rates measured in the same run on the same generated corpus, with two workers on each side:
// two threads with an ImagePipeline each, or two tool processes at a time. Each measurement is
// repeated (--rounds, default 3) in interleaved order and the best rate of each is kept, so that
// load from elsewhere on the machine hits all of them alike. Peak memory comes from the rusage of
// a one-worker child process.
//
//   bench_imaging --corpus DIR [--rounds N]
//   (bench/run installs the tools, builds and runs it)

#include "core/imaging/image_pipeline.h"
#include "core/imaging/jpeg_encoder.h"
#include "imaging_fixtures.h"
#include "photo_pixels.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <spng.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace zorvek;
using bench::photoPixels;

// Both sides run two at a time. rate() starts this many threads, and each tool job blocks its
// thread on one child process, so at most two tool processes run at once.
constexpr int kWorkers = 2;
// Eight 6000x4000 JPEGs and three 4000x3000 PNGs. The "24 MP" and "12 MP" in the printed labels
// follow from these sizes: 6000 * 4000 = 24,000,000 and 4000 * 3000 = 12,000,000.
constexpr int kJpegCount = 8;
constexpr int kPngCount = 3;
constexpr int kJpegWidth = 6000;
constexpr int kJpegHeight = 4000;
constexpr int kPngWidth = 4000;
constexpr int kPngHeight = 3000;
// This is the long-edge limit for upload resizes. The tool commands repeat 2400 as literals, so a
// change here has to be made there too.
constexpr int kUploadLimit = 2400;
// The thumbnail edge. The vipsthumbnail command repeats 512 as a literal.
constexpr int kThumbnailEdge = 512;
// ensureCorpus writes this file only after every image. A run stopped during generation leaves no
// marker, so the next run generates the whole corpus again.
const char* const kCorpusMarker = "corpus-complete-v2";

// Every error ends the process with status 1, including a failed tool run or a missing file. In a
// memory probe child, runProgram in the parent sees that status as a failure.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "bench_imaging: %s\n", message.c_str());
    std::exit(1);
}

// --- corpus --------------------------------------------------------------------------------

QByteArray encodePng(const std::vector<std::uint8_t>& pixels, int width, int height) {
    // Encodes tightly packed 8-bit RGB into an in-memory PNG, so pixels must hold width * height *
    // 3 bytes.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int rc = spng_set_ihdr(ctx, &header);
    // Each step runs only if the one before it returned 0, so rc holds the first error, and that
    // error is the one the failure message names.
    if (rc == 0)
        rc = spng_encode_image(ctx, pixels.data(), pixels.size(), SPNG_FMT_PNG,
                               SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    // The PNG buffer outlives the context that made it. It is copied into the QByteArray and then
    // released with std::free.
    void* buffer = rc == 0 ? spng_get_png_buffer(ctx, &length, &rc) : nullptr;
    spng_ctx_free(ctx);
    if (buffer == nullptr)
        fail(std::string("PNG encoding failed: ") + spng_strerror(rc));
    QByteArray png(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
    std::free(buffer);
    return png;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure, just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        fail("cannot write " + path.toStdString());
}

// Absolute paths in index order: jpegs[i] is photo-i.jpg and pngs[i] is scan-i.png.
struct Corpus {
    QStringList jpegs;
    QStringList pngs;
};

// Of the eight JPEGs, indexes 0, 3 and 6 get the orientation-6 EXIF block and the sRGB profile.
// The others get orientation 1 and no profile.
bool isRotated(int index) {
    return index % 3 == 0;
}

// The path lists are built before the marker check so they are returned either way. When the
// marker exists, nothing checks that the listed files are there.
Corpus ensureCorpus(const QString& dir) {
    Corpus corpus;
    for (int i = 0; i < kJpegCount; ++i)
        corpus.jpegs << dir + QStringLiteral("/photo-%1.jpg").arg(i);
    for (int i = 0; i < kPngCount; ++i)
        corpus.pngs << dir + QStringLiteral("/scan-%1.png").arg(i);
    if (QFile::exists(dir + QLatin1Char('/') + QLatin1String(kCorpusMarker)))
        return corpus;

    std::printf("generating the corpus in %s ...\n", qPrintable(dir));
    std::fflush(stdout);
    QDir().mkpath(dir);
    // The ICC profile bytes come from Qt's sRGB colour space and are copied into the byte vector
    // that JpegMetadata takes.
    const QByteArray srgb = QColorSpace(QColorSpace::SRgb).iccProfile();
    const std::vector<std::uint8_t> icc(srgb.begin(), srgb.end());
    for (int i = 0; i < kJpegCount; ++i) {
        // JPEGs use seeds 1 to 8 and PNGs use 11 to 13. Each image therefore differs from the
        // others, and a regenerated corpus has the same pixels.
        const auto pixels = photoPixels(kJpegWidth, kJpegHeight, static_cast<unsigned>(i + 1));
        const imaging::testing::Bytes exif = imaging::testing::makeExif(isRotated(i) ? 6 : 1);
        imaging::JpegMetadata metadata{.exifBlock = exif};
        if (isRotated(i))
            metadata.iccProfile = icc;
        // Three channels at quality 92, the quality the tool commands also use for their output.
        writeFile(corpus.jpegs[i],
                  imaging::encodeJpeg(pixels.data(), {kJpegWidth, kJpegHeight}, 3, 92, metadata));
    }
    for (int i = 0; i < kPngCount; ++i) {
        const auto pixels = photoPixels(kPngWidth, kPngHeight, static_cast<unsigned>(i + 11));
        writeFile(corpus.pngs[i], encodePng(pixels, kPngWidth, kPngHeight));
    }
    writeFile(dir + QLatin1Char('/') + QLatin1String(kCorpusMarker), "done\n");
    return corpus;
}

// --- running -------------------------------------------------------------------------------

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("cannot read " + path.toStdString());
    return file.readAll();
}

// Photos per second of `job` over `files` with kWorkers threads taking the next file in turn.
double rate(const QStringList& files, const std::function<void(const QString&, int)>& job) {
    // The shared counter hands out file indexes. Each post-increment gives one worker one file,
    // and a worker stops once its index passes the end. With 8 files and 2 workers, every file is
    // processed exactly once.
    std::atomic<qsizetype> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int worker = 0; worker < kWorkers; ++worker) {
        // The worker number is passed to the job, so each thread uses its own pipeline and its own
        // output file.
        threads.emplace_back([&, worker] {
            for (qsizetype i = next++; i < files.size(); i = next++)
                job(files[i], worker);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The timing includes starting and joining the threads, so the rate is files over the wall
    // time of the whole batch. For example, 8 files in 4 s gives 2 photos per second.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<double>(files.size()) / elapsed.count();
}

// Runs a program with its output discarded; returns its resource usage.
rusage runProgram(const std::vector<std::string>& arguments) {
    // The argv pointers borrow from arguments, which outlives the spawn. The trailing null is the
    // end marker exec expects.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to /dev/null, so tool output neither costs terminal time
    // nor mixes with the report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH when argv[0] has no slash, which is how vipsthumbnail and djpeg
    // are found. It returns an error number rather than setting errno.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        fail("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and fills in its rusage. A child killed by a signal, or one exiting
    // with a nonzero status, ends the benchmark, and the message names the command's last
    // argument.
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(arguments[0] + " failed on " + arguments.back());
    return usage;
}

// ImageMagick itself, never a wrapper that may sit earlier on the PATH.
std::string imageMagick() {
    // The candidates are checked in this order, and the first executable one wins.
    for (const char* candidate : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"}) {
        if (access(candidate, X_OK) == 0)
            return candidate;
    }
    // fail never returns, so the function needs no return after the loop.
    fail("ImageMagick's convert is not installed (bench/packages.txt)");
}

// --- memory probe (child process) ----------------------------------------------------------

// The process's own high-water mark: rusage's ru_maxrss would also count the parent's memory,
// which the kernel carries over into a child through exec.
long residentHighWaterKb() {
    // Returns -1 when the file cannot be opened or has no VmHWM line. peakMegabytes would then
    // print a negative size.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

// Runs in the child started by peakMegabytes: one pipeline, files processed in order on one
// thread. Any mode other than "upload" makes thumbnails. Exit codes 3 (no result) and 4 (report
// not writable) both make runProgram fail in the parent.
int memoryProbe(const QString& mode, const QString& report, const QStringList& files) {
    ImagePipeline pipeline;
    for (const QString& file : files) {
        const QByteArray bytes = readFile(file);
        if (mode == QLatin1String("upload")) {
            UploadResizeSteps steps;
            pipeline.resizeForUpload(bytes, kUploadLimit, steps);
            if (!steps.jpeg)
                return 3;
        } else if (!pipeline.makeThumbnail(bytes, kThumbnailEdge)) {
            return 3;
        }
    }
    QFile out(report);
    if (!out.open(QIODevice::WriteOnly))
        return 4;
    // The report is written only after all files are done, so it holds the high-water mark of the
    // whole run. With no files, it is the idle process's.
    out.write(QByteArray::number(static_cast<qlonglong>(residentHighWaterKb())));
    return 0;
}

double peakMegabytes(const std::string& self, const QString& report, const char* mode,
                     const QStringList& files) {
    // The child is this same executable, which main sends into memoryProbe through the
    // --memory-probe branch. Its arguments are mode, report path, then the files.
    std::vector<std::string> arguments{self, "--memory-probe", mode, report.toStdString()};
    for (const QString& file : files)
        arguments.push_back(file.toStdString());
    // runProgram ends the benchmark unless the child exits 0, so the report read next was written
    // by this probe. Each call overwrites the same report file.
    runProgram(arguments);
    // The report holds kB, so dividing by 1024 gives MB. For example, 81920 kB is 80 MB.
    return static_cast<double>(readFile(report).toLong()) / 1024.0;
}

// --- report --------------------------------------------------------------------------------

struct Measurement {
    // Measurement fields: name is the key the ratio lines look up, and best starts at 0 and is
    // raised to the highest rate seen in any round.
    std::string name;
    QStringList files;
    std::function<void(const QString&, int)> job;
    double best = 0;
};

void printRatio(const char* label, double ours, double theirs, const char* goal) {
    // A ratio above 1 means ours handled more photos per second than the tool. The label is padded
    // to 52 columns so the ratios line up.
    std::printf("  %-52s %6.2fx   %s\n", label, ours / theirs, goal);
}

} // namespace

int main(int argc, char** argv) {
    QString corpusDir = QStringLiteral("bench-corpus");
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The probe branch reads the mode at i+1, the report at i+2 and files from i+3. It returns
        // before the corpus, the temporary folder or the tools are touched.
        if (argument == "--memory-probe" && i + 2 < argc) {
            QStringList files;
            for (int j = i + 3; j < argc; ++j)
                files << QString::fromLocal8Bit(argv[j]);
            return memoryProbe(QString::fromLocal8Bit(argv[i + 1]),
                               QString::fromLocal8Bit(argv[i + 2]), files);
        }
        // Any other argument, or a flag missing its value, prints the usage and exits. A --rounds
        // below 1, or one that atoi cannot read (giving 0), becomes 1.
        if (argument == "--corpus" && i + 1 < argc)
            corpusDir = QString::fromLocal8Bit(argv[++i]);
        else if (argument == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            fail("usage: bench_imaging [--corpus DIR] [--rounds N]");
    }

    const Corpus corpus = ensureCorpus(QFileInfo(corpusDir).absoluteFilePath());
    // Holds the tool outputs and the memory report. It is removed when out goes out of scope at
    // the end of main.
    QTemporaryDir out;
    if (!out.isValid())
        fail("no temporary folder");
    // Each worker writes to its own output file, so two concurrent tools never share a path. The
    // suffix adds vips save options, for example out-0.jpg[Q=92].
    const auto output = [&](int worker, const char* suffix = "") {
        return (out.path() + QStringLiteral("/out-%1.jpg").arg(worker)).toStdString() + suffix;
    };
    const std::string convert = imageMagick();
    // One pipeline per worker, indexed by worker number, so no pipeline is used by two threads.
    std::vector<ImagePipeline> pipelines(kWorkers);

    // Each round runs these in list order, which interleaves our jobs with the tools' jobs.
    std::vector<Measurement> measurements{
        {"upload", corpus.jpegs,
         [&](const QString& file, int worker) {
             UploadResizeSteps steps;
             pipelines[static_cast<std::size_t>(worker)].resizeForUpload(readFile(file),
                                                                         kUploadLimit, steps);
             if (!steps.jpeg)
                 fail("no upload result for " + file.toStdString());
         }},
        {"convert", corpus.jpegs,
         [&](const QString& file, int worker) {
             // -sample 2400x2400 fits the image inside a 2400 px box, matching kUploadLimit on our
             // side.
             runProgram({convert, file.toStdString(), "-auto-orient", "-sample", "2400x2400",
                         "-quality", "92", output(worker)});
         }},
        {"vips upload", corpus.jpegs,
         [&](const QString& file, int worker) {
             runProgram({"vipsthumbnail", file.toStdString(), "--size", "2400", "-o",
                         output(worker, "[Q=92]")});
         }},
        {"djpeg", corpus.jpegs,
         [&](const QString& file, int) {
             // A full decode thrown away into /dev/null is the baseline for what decoding alone
             // costs.
             runProgram({"djpeg", "-outfile", "/dev/null", file.toStdString()});
         }},
        {"thumbnail", corpus.jpegs,
         [&](const QString& file, int worker) {
             if (!pipelines[static_cast<std::size_t>(worker)].makeThumbnail(readFile(file),
                                                                            kThumbnailEdge))
                 fail("no thumbnail for " + file.toStdString());
         }},
        {"vips thumbnail", corpus.jpegs,
         [&](const QString& file, int worker) {
             runProgram({"vipsthumbnail", file.toStdString(), "--size", "512", "-o",
                         output(worker, "[Q=80]")});
         }},
        {"djpeg 1/8", corpus.jpegs,
         [&](const QString& file, int) {
             // Decoding at 1/8 scale gives djpeg's cheapest decode as the thumbnail baseline.
             runProgram({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", file.toStdString()});
         }},
        {"png upload", corpus.pngs,
         [&](const QString& file, int worker) {
             UploadResizeSteps steps;
             pipelines[static_cast<std::size_t>(worker)].resizeForUpload(readFile(file),
                                                                         kUploadLimit, steps);
             if (!steps.jpeg)
                 fail("no upload result for " + file.toStdString());
         }},
        {"png convert", corpus.pngs,
         [&](const QString& file, int worker) {
             runProgram({convert, file.toStdString(), "-auto-orient", "-sample", "2400x2400",
                         "-quality", "92", output(worker)});
         }},
    };

    // Used only for the average JPEG size shown in the corpus line.
    qint64 jpegBytes = 0;
    for (const QString& file : corpus.jpegs)
        jpegBytes += QFileInfo(file).size();
    std::printf("corpus: %d JPEGs of %dx%d (every third with orientation 6 and an sRGB profile, "
                "%.1f MB on average), %d PNGs of %dx%d\n",
                kJpegCount, kJpegWidth, kJpegHeight,
                static_cast<double>(jpegBytes) / kJpegCount / 1e6, kPngCount, kPngWidth,
                kPngHeight);
    std::printf("two workers on each side; best of %d interleaved rounds\n", rounds);
    std::fflush(stdout);

    // Each job runs once on its first file with worker 0. The run is not timed, and its output is
    // overwritten later.
    for (Measurement& m : measurements) // warm-up: page cache, tool start-up files
        m.job(m.files.front(), 0);
    // Every round runs every measurement once, so a burst of outside load lands on one round of
    // each rather than on one measurement. The highest rate is kept.
    for (int round = 0; round < rounds; ++round) {
        for (Measurement& m : measurements)
            m.best = std::max(m.best, rate(m.files, m.job));
    }
    // The ratio lines look rates up by name. A name that does not match a measurement would read
    // as 0.
    std::map<std::string, double> best;
    for (const Measurement& m : measurements)
        best[m.name] = m.best;

    std::printf("\nupload resize to %d px, q92, 24 MP JPEGs; ours against:\n", kUploadLimit);
    printRatio("ImageMagick convert -auto-orient -sample, two at a time", best["upload"],
               best["convert"], "(goal >= 5)");
    printRatio("vipsthumbnail --size 2400, two at a time", best["upload"], best["vips upload"],
               "(goal >= 2.5)");
    printRatio("djpeg full decode, two at a time", best["upload"], best["djpeg"], "(goal >= 0.8)");
    std::printf("thumbnail to %d px, q80, 24 MP JPEGs; ours against:\n", kThumbnailEdge);
    printRatio("vipsthumbnail --size 512, two at a time", best["thumbnail"], best["vips thumbnail"],
               "(goal >= 2)");
    printRatio("djpeg -scale 1/8, two at a time", best["thumbnail"], best["djpeg 1/8"],
               "(goal >= 0.8)");
    std::printf("upload resize to %d px, q92, 12 MP PNGs; ours against:\n", kUploadLimit);
    printRatio("ImageMagick convert -auto-orient -sample, two at a time", best["png upload"],
               best["png convert"], "");

    char self[4096] = {};
    // readlink does not add a terminator. The zeroed buffer and the size-1 limit leave one in
    // place.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        fail("cannot find the benchmark's own executable");
    const QString report = out.path() + QStringLiteral("/memory");
    // A probe with no files gives the footprint of the idle process, printed for comparison with
    // the three workloads.
    const double idle = peakMegabytes(self, report, "upload", {});
    std::printf("peak resident memory of one worker process (goal <= 80 MB), the idle process "
                "being %.0f MB:\n",
                idle);
    std::printf("  %-52s %6.0f MB\n", "upload resize of the 24 MP JPEGs",
                peakMegabytes(self, report, "upload", corpus.jpegs));
    std::printf("  %-52s %6.0f MB\n", "thumbnails of the 24 MP JPEGs",
                peakMegabytes(self, report, "thumbnail", corpus.jpegs));
    std::printf("  %-52s %6.0f MB\n", "upload resize of the 12 MP PNGs",
                peakMegabytes(self, report, "upload", corpus.pngs));
    return 0;
}
