/*
 * Writes a command's results to stdout, and errors and prompts to stderr, as UTF-8, flushing each
 * write. On a terminal, progress redraws a block of lines in place with cursor escapes; line and
 * error end that block, so the next one starts below it.
 */
#include "cli/cli_output.h"

#include "core/platform/terminal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zorvek {

using namespace Qt::StringLiterals;

CliOutput::CliOutput(std::FILE* out, std::FILE* err, bool terminal)
    : m_out(out)
    , m_err(err)
    , m_terminal(terminal) {}

CliOutput CliOutput::forProcess() {
    Terminal::useUtf8Output();
    return CliOutput(stdout, stderr, Terminal::enableCursorControl(stdout));
}

void CliOutput::write(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void CliOutput::line(const QString& text) {
    endProgress();
    write(m_out, text + u'\n');
}

void CliOutput::error(const QString& text) {
    endProgress();
    write(m_err, text + u'\n');
}

void CliOutput::prompt(const QString& text) {
    write(m_err, text);
}

void CliOutput::json(const QJsonValue& value) {
    QJsonDocument document;
    if (value.isArray())
        document.setArray(value.toArray());
    else
        document.setObject(value.toObject());
    // The trailing newline of toJson is trimmed because line adds its own.
    line(QString::fromUtf8(document.toJson(QJsonDocument::Indented)).trimmed());
}

void CliOutput::progress(const QStringList& lines) {
    if (lines == m_progress)
        return;
    QString text;
    if (m_terminal) {
        // Up to the first line of the block shown before, then each line rewritten whole; a
        // block that shrank has its leftover lines cleared.
        if (!m_progress.isEmpty())
            text += u"\x1b[%1F"_s.arg(m_progress.size());
        for (const QString& line : lines)
            text += u"\x1b[2K"_s + line + u'\n';
        for (qsizetype extra = lines.size(); extra < m_progress.size(); ++extra)
            text += u"\x1b[2K\n"_s;
        if (m_progress.size() > lines.size())
            text += u"\x1b[%1F"_s.arg(m_progress.size() - lines.size());
    } else {
        for (const QString& line : lines)
            text += line + u'\n';
    }
    m_progress = lines;
    write(m_out, text);
}

void CliOutput::endProgress() {
    m_progress.clear();
}

} // namespace zorvek
