#include "core/platform/display.h"

#include <QStringList>

#include <algorithm>

namespace zorvek {

namespace {

QString variable(const QProcessEnvironment& environment, const char* name) {
    return environment.value(QString::fromLatin1(name)).trimmed();
}

// QT_QPA_PLATFORM is a ';'-separated list that Qt tries in order, each entry optionally followed
// by ":options"; if any entry runs without a display server, the program can start.
bool namesDisplaylessPlatform(const QString& platforms) {
    static const QStringList displayless = {
        QStringLiteral("offscreen"),    QStringLiteral("minimal"), QStringLiteral("minimalegl"),
        QStringLiteral("vnc"),          QStringLiteral("eglfs"),   QStringLiteral("linuxfb"),
        QStringLiteral("vkkhrdisplay"),
    };
    const QStringList entries = platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::ranges::any_of(entries, [](const QString& entry) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        return displayless.contains(name);
    });
}

} // namespace

bool hasDisplay(const QProcessEnvironment& environment) {
    return namesDisplaylessPlatform(variable(environment, "QT_QPA_PLATFORM")) ||
           !variable(environment, "DISPLAY").isEmpty() ||
           !variable(environment, "WAYLAND_DISPLAY").isEmpty();
}

QString noDisplayReason(const QProcessEnvironment& environment) {
    if (hasDisplay(environment))
        return {};
    return QStringLiteral("No display found: neither DISPLAY nor WAYLAND_DISPLAY is set. Start "
                          "the program from a desktop session, or set QT_QPA_PLATFORM=offscreen "
                          "to run it without a window.");
}

} // namespace zorvek
