#include "cli/cli_output.h"
#include "cli/cli_runner.h"

#include <QCoreApplication>
#include <QLocale>

int main(int argc, char* argv[]) {
    // The same names as the window: they place the user's data folder, which both share.
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Zorvek Uploader"));
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    zorvek::CliOutput output = zorvek::CliOutput::forProcess();
    return zorvek::CliRunner::run(QCoreApplication::arguments(), output);
}
