#include "core/platform/terminal.h"

#include <iostream>
#include <string>

namespace zorvek {

std::optional<QString> readInputLine() {
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    // A file written on Windows ends its lines in CR LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace zorvek
