#pragma once

#include <QString>

namespace zorvek {

// Why the program cannot start with the configuration it was given: one English sentence that
// names the file and the setting, meant for the person who installed the program.
struct ConfigError {
    QString message;
};

// What a front end exits with after printing a ConfigError.
inline constexpr int configErrorExitCode = 2;

} // namespace zorvek
