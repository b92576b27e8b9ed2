// Writes a handful of demo photos into a folder: JPEGs of several sizes (one larger than every
// album limit, one tagged with EXIF orientation 6 the way a camera held upright tags it) and a
// PNG. Existing files are left alone, so a second run changes nothing.
//
//   zorvek-make-samples DIR

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

#include <array>
#include <cstdint>
#include <optional>

namespace {

struct Sample {
    const char* name;
    int width;  // as stored in the file
    int height; // as stored in the file
    std::optional<std::uint16_t> orientation;
    const char* format;
};

constexpr std::array samples{
    Sample{"harbour-800x600.jpg", 800, 600, std::nullopt, "JPEG"},
    Sample{"dunes-2400x1600.jpg", 2400, 1600, std::nullopt, "JPEG"},
    Sample{"skyline-5000x3000.jpg", 5000, 3000, std::nullopt, "JPEG"},
    Sample{"portrait-upright-4000x3000-exif6.jpg", 4000, 3000, std::uint16_t{6}, "JPEG"},
    Sample{"scan-1600x1200.png", 1600, 1200, std::nullopt, "PNG"},
};

QImage paint(const Sample& sample) {
    QImage image(sample.width, sample.height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, sample.width, sample.height);
    gradient.setColorAt(0.0, QColor(32, 88, 140));
    gradient.setColorAt(1.0, QColor(236, 168, 80));
    painter.fillRect(image.rect(), gradient);
    // A marker in the stored top-left corner shows whether a viewer turned the photo.
    painter.fillRect(0, 0, sample.width / 8, sample.height / 8, QColor(200, 30, 30));
    QFont font = painter.font();
    font.setPixelSize(sample.height / 12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromLatin1(sample.name));
    return image;
}

void put16(QByteArray& out, std::uint16_t value) {
    out.append(static_cast<char>(value >> 8));
    out.append(static_cast<char>(value & 0xff));
}

void put32(QByteArray& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value >> 16));
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
}

// An APP1 segment holding a big-endian TIFF header and IFD0 with only the Orientation tag.
QByteArray exifSegment(std::uint16_t orientation) {
    QByteArray tiff("MM");
    put16(tiff, 42);
    put32(tiff, 8); // IFD0 right after the header
    put16(tiff, 1); // one entry
    put16(tiff, 0x0112);
    put16(tiff, 3); // SHORT
    put32(tiff, 1);
    put16(tiff, orientation);
    put16(tiff, 0);
    put32(tiff, 0); // no next IFD
    QByteArray payload = QByteArray("Exif", 4) + QByteArray(2, '\0') + tiff;
    QByteArray segment("\xFF\xE1", 2);
    put16(segment, static_cast<std::uint16_t>(payload.size() + 2));
    return segment + payload;
}

QByteArray encode(const Sample& sample) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!paint(sample).save(&buffer, sample.format, 90))
        return {};
    if (sample.orientation)
        bytes.insert(2, exifSegment(*sample.orientation)); // right after SOI
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        err << "usage: zorvek-make-samples DIR\n";
        return 2;
    }
    const QDir dir(args[1]);
    if (!QDir().mkpath(dir.path())) {
        err << "make-samples: cannot create " << dir.path() << '\n';
        return 1;
    }
    for (const Sample& sample : samples) {
        const QString path = dir.filePath(QString::fromLatin1(sample.name));
        if (QFile::exists(path))
            continue;
        const QByteArray bytes = encode(sample);
        QSaveFile out(path);
        if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) ||
            out.write(bytes) != bytes.size() || !out.commit()) {
            err << "make-samples: cannot write " << path << '\n';
            return 1;
        }
    }
    return 0;
}
