#include "core/logging/log_handler.h"
#include "standin_app.h"
#include "standin_options.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

namespace {

// A wrong command line or an unusable data folder or seed; a taken port is 1.
constexpr int usageExitCode = 2;
constexpr int listenExitCode = 1;

void printError(const QString& message) {
    std::fprintf(stderr, "zorvek-standin: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorvek-standin"));
    // Request lines go to stderr through the redacting handler; stdout carries only the ready
    // line the stack script waits for.
    zorvek::installLogging({.writeFile = false});

    auto parsed = zorvek::standin::StandinOptions::parse(QCoreApplication::arguments());
    if (const auto* help = std::get_if<zorvek::standin::StandinOptions::Help>(&parsed)) {
        std::fputs(help->text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (const auto* problem = std::get_if<QString>(&parsed)) {
        printError(*problem + QStringLiteral(" (see --help)"));
        return usageExitCode;
    }
    const auto& options = std::get<zorvek::standin::StandinOptions>(parsed);

    std::unique_ptr<zorvek::standin::StandinApp> standin;
    try {
        standin = std::make_unique<zorvek::standin::StandinApp>(options);
    } catch (const std::exception& error) {
        printError(QString::fromUtf8(error.what()));
        return usageExitCode;
    }
    const auto listening = standin->listen();
    if (const auto* problem = std::get_if<QString>(&listening)) {
        printError(*problem);
        return listenExitCode;
    }
    std::printf("zorvek-standin ready on http://%s:%u\n", options.host.toUtf8().constData(),
                static_cast<unsigned>(std::get<quint16>(listening)));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
