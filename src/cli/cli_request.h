#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace zorvek {

struct CliCommandSpec;

// One parsed invocation: the command, its positional arguments (after the command's words) and
// the options given, by long name. Flags map to "".
struct CliRequest {
    const CliCommandSpec* command = nullptr;
    QStringList arguments;
    QHash<QString, QString> options;
    // Diagnostic log lines go to standard error as well as to the log file.
    bool verbose = false;

    bool has(const QString& option) const { return options.contains(option); }
    QString value(const QString& option) const { return options.value(option); }
};

} // namespace zorvek
