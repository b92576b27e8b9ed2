#include "core/platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace zorvek {

namespace {

// The console settings to put back when Ctrl+C ends the hidden read; a signal handler may only
// touch plain data.
struct termios savedSettings;
volatile std::sig_atomic_t settingsSaved = 0;

extern "C" void restoreEchoAndReraise(int signal) {
    if (settingsSaved != 0)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool Terminal::isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

std::optional<QString> Terminal::readHiddenLine() {
    std::fflush(stderr);
    struct termios hidden;
    const bool canHide = tcgetattr(STDIN_FILENO, &savedSettings) == 0;
    if (canHide) {
        settingsSaved = 1;
        hidden = savedSettings;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // Keep ECHONL so that the Enter key still ends the line on screen.
        hidden.c_lflag |= ECHONL;
    }
    const auto previousInt = std::signal(SIGINT, restoreEchoAndReraise);
    const auto previousTerm = std::signal(SIGTERM, restoreEchoAndReraise);
    if (canHide)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    std::optional<QString> line = readInputLine();
    if (canHide) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
        settingsSaved = 0;
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (!line)
        std::fputc('\n', stderr);
    return line;
}

bool Terminal::enableCursorControl(std::FILE* stream) {
    return isTerminal(stream);
}

void Terminal::useUtf8Output() {}

} // namespace zorvek
