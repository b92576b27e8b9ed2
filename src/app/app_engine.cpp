#include "app/app_engine.h"

#include "app/app_shell.h"
#include "app/theme/app_icon_provider.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace zorvek {

namespace {

bool registerFonts() {
    const QStringList faces =
        QDir(QStringLiteral(":/assets/fonts")).entryList({QStringLiteral("*.ttf")}, QDir::Files);
    bool all = !faces.isEmpty();
    for (const QString& face : faces) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/") + face) < 0) {
            qWarning("Font %s could not be loaded", qUtf8Printable(face));
            all = false;
        }
    }
    if (faces.isEmpty())
        qWarning("No fonts are bundled in the resources; the system font is used");
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    return all;
}

} // namespace

bool loadAppFonts() {
    static const bool loaded = registerFonts();
    return loaded;
}

void prepareEngine(QQmlEngine& engine) {
    loadAppFonts();
    // Every control is drawn by our own QML on the Basic style, the same on every OS and without
    // the hover and press highlights of the native styles. Takes effect for engines that have not
    // imported QtQuick.Controls yet.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // The Zorvek module sits at qrc:/Zorvek; "import Zorvek" finds it (its QML files and its C++
    // types alike) through this path.
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QString::fromLatin1(AppIconProvider::providerId), new AppIconProvider);
}

QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, AppContainer& container) {
    prepareEngine(engine);
    engine.load(mainQmlUrl);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    auto* shell = window ? window->findChild<AppShell*>() : nullptr;
    if (shell == nullptr)
        return nullptr;
    // Handed in from C++ rather than bound in QML: the container's type belongs to the core
    // library, which the QML module's type description does not cover.
    shell->setContainer(&container);
    return window;
}

} // namespace zorvek
