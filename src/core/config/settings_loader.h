#pragma once

#include "core/config/command_line.h"
#include "core/config/config_error.h"
#include "core/config/settings.h"

#include <QByteArrayView>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <variant>

namespace zorvek {

using SettingsResult = std::variant<Settings, ConfigError>;

// A configuration file is a few kilobytes; anything near this size is not one.
inline constexpr qint64 maxConfigFileBytes = 1024 * 1024;

// The most "s3_max_attempts" allows: past it, the waits alone would hold a photo for minutes.
inline constexpr int maxS3Attempts = 10;

// The file to read: --config on the command line, else $ZORVEK_CONFIG, else
// "zorvek-uploader.json" in `executableDir`, else `systemFile` (the installation's system-wide
// file, empty where there is none) when it exists. When neither of the last two exists, the file
// beside the program is named, so the error points where a portable copy keeps it. Always an
// absolute path.
QString configFilePath(const CommandLine& commandLine, const QProcessEnvironment& environment,
                       const QString& executableDir, const QString& systemFile = {});

// Reads settings from the JSON object in `json`; `filePath` names the file in messages.
// Unknown settings are reported as warnings and ignored, so an older program accepts a newer
// file; names that start with "_" (such as "_comment") are ignored silently.
SettingsResult parseSettings(QByteArrayView json, const QString& filePath);

SettingsResult loadSettingsFile(const QString& filePath);

// What every front end runs at start-up: parses `arguments`, finds and reads the file, and
// registers the secrets it holds with the log redaction.
SettingsResult loadSettings(const QStringList& arguments, const QProcessEnvironment& environment,
                            const QString& executableDir, const QString& systemFile = {});

} // namespace zorvek
