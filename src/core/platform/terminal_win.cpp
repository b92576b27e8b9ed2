#include "core/platform/terminal.h"
#include "core/platform/windows_headers.h"

#include <io.h>

namespace zorvek {

namespace {

HANDLE consoleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Puts the console's input mode back when the read ends, however it ends; Ctrl+C during the read
// ends the process through the console's own handler, which leaves the mode to the console.
class ConsoleModeGuard {
public:
    ConsoleModeGuard(HANDLE console, DWORD mode)
        : m_console(console)
        , m_mode(mode) {}
    ~ConsoleModeGuard() { SetConsoleMode(m_console, m_mode); }
    ConsoleModeGuard(const ConsoleModeGuard&) = delete;
    ConsoleModeGuard& operator=(const ConsoleModeGuard&) = delete;

private:
    HANDLE m_console;
    DWORD m_mode;
};

} // namespace

bool Terminal::isTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

std::optional<QString> Terminal::readHiddenLine() {
    std::fflush(stderr);
    HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode))
        return readInputLine();
    const ConsoleModeGuard restore(console, mode);
    SetConsoleMode(console, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    // Wide characters straight from the console: bytes in the console's code page would garble
    // a password with letters outside it.
    QString line;
    bool ended = false;
    for (;;) {
        wchar_t character = 0;
        DWORD read = 0;
        if (!ReadConsoleW(console, &character, 1, &read, nullptr) || read == 0)
            break;
        if (character == L'\n') {
            ended = true;
            break;
        }
        if (character != L'\r')
            line.append(QChar(static_cast<char16_t>(character)));
    }
    // The console does not echo the Enter key either.
    std::fputc('\n', stderr);
    if (!ended && line.isEmpty())
        return std::nullopt;
    return line;
}

bool Terminal::enableCursorControl(std::FILE* stream) {
    if (!isTerminal(stream))
        return false;
    HANDLE console = consoleOf(stream);
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode))
        return false;
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void Terminal::useUtf8Output() {
    SetConsoleOutputCP(CP_UTF8);
}

} // namespace zorvek
