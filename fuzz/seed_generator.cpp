// Writes the starting corpora of the fuzzers: small photos of every kind the decoders handle
// (seeds/image_pipeline), EXIF directories in both byte orders (seeds/exif) and preferences files
// as the store writes them (seeds/preferences). The answers of the service and the configuration
// files come from fuzz/seeds and config/ instead.
#include "core/platform/preferences_file.h"
#include "features/auth/data/session_keys.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "imaging_fixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <string>

using namespace zorvek::imaging::testing;

namespace {

// Any failure to open or a short write ends the program with status 1, so a failed run never exits
// with 0. The mkpath results are not checked; a folder that could not be made shows up here as a
// failed open.
void write(const QString& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "seed_generator: cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Copies the fixture bytes into a QByteArray of the same length, reading each element as a char
// and narrowing the size to qsizetype for the constructor.
QByteArray bytesOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    // Wrong usage exits with 2, apart from the 1 that write() uses for I/O failures.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString images = root + QStringLiteral("/image_pipeline");
    const QString exif = root + QStringLiteral("/exif");
    QDir().mkpath(images);
    QDir().mkpath(exif);

    // This one 48 by 32 image is the source of every image seed below.
    const QImage upright = quadrants(48, 32);
    // Orientations 1 to 8 each give one JPEG and one bare EXIF seed from the same block. The
    // second argument of makeExif is true for 2, 4, 6 and 8 and false for 1, 3, 5 and 7, so each
    // of its values appears four times.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const Bytes block = makeExif(orientation, orientation % 2 == 0);
        // The pixels go through storedFor with the same orientation the block carries, so each
        // JPEG's image and tag belong together. The quality is 75.
        write(images, QStringLiteral("orientation-%1.jpg").arg(orientation),
              makeJpeg(storedFor(upright, orientation), {.quality = 75, .exif = block}));
        // The first six bytes of the block are dropped and only the rest becomes the .tiff seed;
        // the PNG below takes the same slice.
        write(exif, QStringLiteral("orientation-%1.tiff").arg(orientation),
              bytesOf(Bytes(block.begin() + 6, block.end())));
    }
    // A block with no orientation, sliced the same way, covers the case where the tag is absent.
    const Bytes noOrientation = makeExif(std::nullopt);
    write(exif, QStringLiteral("no-orientation.tiff"),
          bytesOf(Bytes(noOrientation.begin() + 6, noOrientation.end())));

    write(images, QStringLiteral("progressive.jpg"), makeJpeg(upright, {.progressive = true}));
    // Each ICC profile names the colour model of its image: GRAY for the grey JPEG, "RGB " (padded
    // to four characters, as ICC signatures are) for the colour one, and CMYK for the CMYK one.
    write(images, QStringLiteral("grey.jpg"),
          makeJpeg(upright, {.grayscale = true, .icc = makeIccProfile(200, "GRAY")}));
    write(images, QStringLiteral("icc.jpg"),
          makeJpeg(upright, {.icc = makeIccProfile(600, "RGB ")}));
    write(images, QStringLiteral("cmyk.jpg"), makeCmykJpeg(upright, makeIccProfile(300, "CMYK")));

    const struct {
        const char* name;
        PngKind kind;
    } pngs[] = {{"rgb", PngKind::rgb},         {"rgba", PngKind::rgba},
                {"palette", PngKind::palette}, {"grey", PngKind::gray},
                {"grey16", PngKind::gray16},   {"grey-alpha", PngKind::grayAlpha},
                {"rgb16", PngKind::rgb16},     {"interlaced", PngKind::interlaced}};
    // One PNG for each kind in the table, named after its entry.
    for (const auto& png : pngs)
        write(images, QStringLiteral("%1.png").arg(QLatin1String(png.name)),
              makePng(upright, png.kind));
    // Orientation 6 again, with both the EXIF slice and an RGB profile given to the PNG writer.
    const Bytes block = makeExif(6);
    write(images, QStringLiteral("exif-icc.png"),
          makePng(storedFor(upright, 6), PngKind::rgb, Bytes(block.begin() + 6, block.end()),
                  makeIccProfile(400, "RGB ")));

    // A signed-in user's session and the tour's flag, and a file of every kind of value.
    const QString preferences = root + QStringLiteral("/preferences");
    QDir().mkpath(preferences);
    using namespace zorvek;
    // One value for each session key plus the tour's flag, covering strings, a qint64 and a bool;
    // the display name holds characters outside ASCII.
    const PreferencesStore::Values session = {
        {sessionKeys::idToken, QStringLiteral("v1.c2VhbGVkLWlkLXRva2Vu")},
        {sessionKeys::refreshToken, QStringLiteral("v1.c2VhbGVkLXJlZnJlc2g=")},
        {sessionKeys::uid, QStringLiteral("demo-uid-1")},
        {sessionKeys::email, QStringLiteral("demo@zorvek.test")},
        {sessionKeys::provider, QStringLiteral("password")},
        {sessionKeys::expiresAt, qint64(1765929600000)},
        {sessionKeys::displayName, QStringLiteral("Démo Ünïcode ✓")},
        {OnboardingController::seenKey, true}};
    write(preferences, QStringLiteral("session.json"), preferencesFile::write(session));
    // Edge values, one per kind. The smallest qint64 is spelled as minus max minus one because
    // 9223372036854775808 does not fit a signed literal. 0.1 has no exact binary form, and 5e-324
    // is the smallest positive subnormal double. The text has a quote, a backslash and a newline
    // that must be escaped.
    write(preferences, QStringLiteral("kinds.json"),
          preferencesFile::write(
              {{QStringLiteral("flag"), false},
               {QStringLiteral("count"), qint64(-9223372036854775807 - 1)},
               {QStringLiteral("ratio"), 0.1},
               {QStringLiteral("tiny"), 5e-324},
               {QStringLiteral("text"), QStringLiteral("a \"quoted\" \\ line\n")}}));
    // An empty map, for a file with no values at all.
    write(preferences, QStringLiteral("empty.json"), preferencesFile::write({}));
    return 0;
}
