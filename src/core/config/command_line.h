#pragma once

#include "core/config/config_error.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace zorvek {

// The start-up options shared by every front end. Only "--config PATH" (or "--config=PATH") is
// taken here; everything else is kept, in order, for the front end's own options.
struct CommandLine {
    std::optional<QString> configPath;
    QStringList otherArguments; // without the program name

    // `arguments` as QCoreApplication::arguments() gives them, the program name first. The last
    // --config wins; "--" ends the options.
    static std::variant<CommandLine, ConfigError> parse(const QStringList& arguments);
};

} // namespace zorvek
