#pragma once

#include <QUrl>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace zorvek {

class AppContainer;

// The root document of the program's window.
inline const QUrl mainQmlUrl{QStringLiteral("qrc:/Zorvek/Main.qml")};

// Registers the bundled Roboto faces with the font database (once per process) and makes Roboto
// the application's font. False, with a warning, when a face is missing from the resources.
bool loadAppFonts();

// What every engine that shows the program's views needs: the fonts, the controls' style and the
// icon provider. Call before loading anything into `engine`.
void prepareEngine(QQmlEngine& engine);

// Prepares `engine`, loads the program's window into it and hands `container` to the window's
// root, which then mounts. The window, or nullptr (with QML's own warnings) when it could not be
// loaded.
QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, AppContainer& container);

} // namespace zorvek
