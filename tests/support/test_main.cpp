#include "core/logging/log_handler.h"

#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every test process gets a private home so that no test reads or writes the user's real
// Documents, data, cache or runtime folders.
void usePrivateHome(const QString& root) {
    const auto set = [&](const char* name, const QString& sub) {
        const QString path = root + QLatin1Char('/') + sub;
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    };
    set("HOME", QStringLiteral("home"));
    set("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    set("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    set("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    set("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    set("TMPDIR", QStringLiteral("tmp"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Nor the user's keyring: only the keyring tests, started with a private session bus of
    // their own (run_keyring_test), reach a Secret Service.
    if (qEnvironmentVariableIsEmpty("ZORVEK_TEST_KEYRING"))
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                QFile::encodeName(QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus")));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    usePrivateHome(root.path());
    QStandardPaths::setTestModeEnabled(true);

    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Zorvek"));
    QCoreApplication::setApplicationName(QStringLiteral("ZorvekUploaderTests"));
    // Tests log through the same redacting handler as the program, to the console only.
    zorvek::installLogging({.writeFile = false});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
