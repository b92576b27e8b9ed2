/*
 * Parses an id of the form name?options, checks the name and each option, loads the matching PNG
 * rendition from the resources, and scales it to the requested size. It then paints the result
 * into a transparent ARGB image, with optional rounded corners and a colour tint. Every refused
 * request is logged through refuse() and yields a null image.
 */
#include "app/theme/app_icon_provider.h"

#include <QColor>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QUrlQuery>

#include <optional>

namespace zorvek {

namespace {

Q_LOGGING_CATEGORY(lcIcons, "zorvek.icons")

QImage refuse(const QString& id, const char* why) {
    qCWarning(lcIcons).noquote() << "Icon" << id << "not served:" << why;
    return {};
}

// Picks the @2x file only when the request is valid, is larger than the base in either dimension,
// and that file loads; a width-only or height-only request keeps the base rendition.
QImage rendition(const QString& name, const QSize& requested) {
    const QString base = QStringLiteral(":/assets/icon/") + name;
    QImage image(base + QStringLiteral(".png"));
    if (image.isNull() || !requested.isValid())
        return image;
    if (requested.width() > image.width() || requested.height() > image.height()) {
        QImage larger(base + QStringLiteral("@2x.png"));
        // The "@2x" name makes the reader mark the image as two device pixels per point; it is
        // served as plain pixels here, or it would be drawn at half the size asked for.
        larger.setDevicePixelRatio(1.0);
        if (!larger.isNull())
            image = std::move(larger);
    }
    return image;
}

} // namespace

AppIconProvider::AppIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage AppIconProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const qsizetype queryAt = id.indexOf(QLatin1Char('?'));
    const QString name = id.left(queryAt);
    // Without a '?', left(-1) keeps the whole id and the query is empty.
    const QUrlQuery options(queryAt < 0 ? QString() : id.mid(queryAt + 1));

    // Names come from QML; only plain icon names reach the resource lookup.
    static const QRegularExpression iconName(QStringLiteral("^[a-z0-9][a-z0-9_-]*$"));
    if (!iconName.match(name).hasMatch())
        return refuse(id, "not an icon name");

    std::optional<QColor> tint;
    if (options.hasQueryItem(QStringLiteral("color"))) {
        const QColor color =
            QColor::fromString(options.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded));
        if (!color.isValid())
            return refuse(id, "the colour is not valid");
        tint = color;
    }
    double radius = 0.0;
    if (options.hasQueryItem(QStringLiteral("radius"))) {
        bool ok = false;
        radius = options.queryItemValue(QStringLiteral("radius")).toDouble(&ok);
        if (!ok || radius < 0.0 || radius > 0.5)
            return refuse(id, "the radius is not a fraction between 0 and 0.5");
    }

    QImage image = rendition(name, requestedSize);
    if (image.isNull())
        return refuse(id, "there is no such icon");

    // A single positive dimension gives a square: a width of 24 with no height gives 24×24.
    // Neither dimension keeps the loaded image's size.
    QSize target = image.size();
    if (requestedSize.isValid())
        target = requestedSize;
    else if (requestedSize.width() > 0)
        target = QSize(requestedSize.width(), requestedSize.width());
    else if (requestedSize.height() > 0)
        target = QSize(requestedSize.height(), requestedSize.height());

    // Scaling ignores aspect ratio, so a 24×16 request stretches a square icon to fill it exactly.
    const QImage scaled = image.size() == target ? image
                                                 : image.scaled(target, Qt::IgnoreAspectRatio,
                                                                Qt::SmoothTransformation);
    QImage result(target, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        if (radius > 0.0) {
            // Filled with the image as a brush, so the rounded edge is antialiased (a clip path
            // would not be).
            const double corner = radius * target.width();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush(scaled));
            painter.drawRoundedRect(QRectF(result.rect()), corner, corner);
        } else {
            painter.drawImage(0, 0, scaled);
        }
        if (tint) {
            // SourceIn keeps the alpha already painted, including the rounded corners, and
            // replaces every colour with the tint.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(result.rect(), *tint);
        }
    }
    if (size)
        *size = result.size();
    return result;
}

} // namespace zorvek
