#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace zorvek {

// Where a command's results and complaints go. Results go to `out` (standard output), problems
// and prompts to `err` (standard error), so that a script can read the results alone.
//
// On a terminal a progress block is redrawn in place; elsewhere (a pipe, a file, a log) each
// distinct block is written once as plain lines, so the output stays readable without a screen.
class CliOutput {
public:
    CliOutput(std::FILE* out, std::FILE* err, bool terminal);
    // Standard output and error, a terminal when standard output is one.
    static CliOutput forProcess();

    bool isTerminal() const noexcept { return m_terminal; }

    void line(const QString& text = {});
    void error(const QString& text);
    // A prompt on standard error, without a line ending, shown at once.
    void prompt(const QString& text);
    // The value as indented JSON and a line ending.
    void json(const QJsonValue& value);

    // Shows `lines` as the current progress. On a terminal they replace the block shown before;
    // otherwise they are written only when they differ from it.
    void progress(const QStringList& lines);
    // Leaves the progress block as it stands; later lines start below it.
    void endProgress();

private:
    void write(std::FILE* stream, const QString& text);

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_terminal;
    QStringList m_progress;
};

} // namespace zorvek
