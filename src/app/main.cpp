#include "app/app_engine.h"
#include "core/config/settings_loader.h"
#include "core/logging/log.h"
#include "core/logging/log_handler.h"
#include "core/platform/app_paths.h"
#include "core/platform/display.h"
#include "core/platform/instance_channel.h"
#include "core/platform/instance_lock.h"
#include "core/platform/stop_signals.h"
#include "core/platform/window_service.h"
#include "features/app_container/app_container.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

#include <chrono>
#include <variant>

// The Zorvek QML module is linked in statically; this registers its C++ types.
Q_IMPORT_QML_PLUGIN(ZorvekPlugin)

namespace {

// Without a desktop QGuiApplication aborts inside Qt; this exit code tells a script the
// program could not start at all, which is different from a configuration error (2).
constexpr int noDisplayExitCode = 1;
// Another process of the program that has no window to show (the command line) is using this
// user's data, or the lock that keeps two apart could not be taken.
constexpr int dataInUseExitCode = 3;

// How long a second start waits for the running instance to answer; it may itself be starting.
constexpr std::chrono::seconds activationTimeout{5};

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
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // One instance per user: a second start hands over to the first and leaves, before it
    // reads anything of the user's data.
    const zorvek::AppPaths paths = zorvek::AppPaths::fromSystem();
    zorvek::InstanceLock lock(paths.lockFile());
    const QString channelName = zorvek::InstanceChannel::nameFor(paths.data);
    switch (lock.tryAcquire()) {
    case zorvek::InstanceLock::Outcome::acquired:
        break;
    case zorvek::InstanceLock::Outcome::heldElsewhere:
        if (zorvek::InstanceChannel::requestActivation(channelName, activationTimeout))
            return 0;
        zorvek::consoleLine(
            QStringLiteral("Zorvek Uploader is already in use by another of its processes "
                           "(perhaps the command line); close it and start again."));
        return dataInUseExitCode;
    case zorvek::InstanceLock::Outcome::failed:
        zorvek::consoleLine(QStringLiteral("Zorvek Uploader cannot make sure it runs only once "
                                           "(%1); it does not start.")
                                .arg(lock.errorString()));
        return dataInUseExitCode;
    }

    const zorvek::SettingsResult loaded = zorvek::loadSettings(
        QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment(),
        QCoreApplication::applicationDirPath(), zorvek::systemConfigFile());
    if (const auto* error = std::get_if<zorvek::ConfigError>(&loaded)) {
        zorvek::consoleLine(error->message);
        return zorvek::configErrorExitCode;
    }

    zorvek::AppContainer container(std::get<zorvek::Settings>(loaded), paths);

    zorvek::InstanceChannel channel(channelName);
    QObject::connect(
        &channel, &zorvek::InstanceChannel::activationRequested, &container, [&container] {
            zorvek::consoleLine(QStringLiteral(
                "[main] Another start asked for the window; bringing it to the front"));
            container.windowService().show();
            container.windowService().focus();
        });
    // Without the channel a later start cannot reach this one, but this one still works.
    if (!channel.listen())
        zorvek::consoleLine(QStringLiteral("[main] Later starts cannot reach this one: ") +
                            channel.errorString());

    // A service manager or a session logout asks with SIGTERM: leave through the event loop.
    zorvek::StopSignals stopSignals;
    QObject::connect(&stopSignals, &zorvek::StopSignals::stopRequested, &app, [] {
        zorvek::consoleLine(QStringLiteral("[main] Asked to stop; closing"));
        QCoreApplication::quit();
    });

    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon/app_icon_128@2x.png")));
    QQmlApplicationEngine engine;
    zorvek::prepareEngine(engine);
    engine.setInitialProperties({{QStringLiteral("container"), QVariant::fromValue(&container)}});
    engine.load(zorvek::mainQmlUrl);
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
