#pragma once

#include <QString>

#include <cstdio>
#include <optional>

namespace zorvek {

// What a command-line front end needs of the console it runs in.
class Terminal {
public:
    // Whether the stream is an interactive console rather than a pipe or a file.
    static bool isTerminal(std::FILE* stream);

    // Reads one line from standard input without showing what is typed (a password), and ends
    // the line on standard error, where the prompt went. The console's echo comes back on
    // return, and also when the read is interrupted by Ctrl+C. Nothing at the end of the input.
    // Standard input must be a terminal.
    static std::optional<QString> readHiddenLine();

    // Makes ANSI cursor movements work on `stream` (Windows consoles need it switched on); true
    // when they do.
    static bool enableCursorControl(std::FILE* stream);

    // Makes the console show the UTF-8 text the program writes (Windows consoles default to a
    // legacy code page; elsewhere nothing needs doing).
    static void useUtf8Output();
};

// One line from standard input without its line ending (UTF-8, as typed or piped); nothing at
// the end of the input.
std::optional<QString> readInputLine();

} // namespace zorvek
