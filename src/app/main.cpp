#include "core/config/settings_loader.h"
#include "core/logging/log.h"
#include "core/logging/log_handler.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <variant>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvek Uploader"));
    zorvek::installLogging({});

    const zorvek::SettingsResult loaded = zorvek::loadSettings(
        QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(),
        QCoreApplication::applicationDirPath());
    if (const auto* error = std::get_if<zorvek::ConfigError>(&loaded)) {
        zorvek::consoleLine(error->message);
        return zorvek::configErrorExitCode;
    }
    [[maybe_unused]] const zorvek::Settings& settings = std::get<zorvek::Settings>(loaded);

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Zorvek/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
