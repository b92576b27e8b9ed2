#include "core/config/settings_loader.h"
#include "core/logging/log.h"
#include "core/logging/log_handler.h"
#include "core/platform/display.h"

#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <variant>

namespace {

// Without a desktop QGuiApplication aborts inside Qt; this exit code tells a script the
// program could not start at all, which is different from a configuration error (2).
constexpr int noDisplayExitCode = 1;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvek Uploader"));
    zorvek::installLogging({});

    if (!zorvek::hasDisplay()) {
        zorvek::consoleLine(zorvek::noDisplayReason());
        return noDisplayExitCode;
    }

    QGuiApplication app(argc, argv);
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
