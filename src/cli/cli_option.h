#pragma once

#include <QList>
#include <QString>

namespace zorvek {

// An option a command may accept, by its long name ("--album ID").
struct CliOption {
    QString name;
    // Empty for a flag; otherwise the placeholder of its value in the usage.
    QString valueName;
    QString description;

    bool takesValue() const { return !valueName.isEmpty(); }

    // Every command option there is; a command names the ones it accepts.
    static const QList<CliOption>& all();
    static const CliOption* find(const QString& name);
};

} // namespace zorvek
