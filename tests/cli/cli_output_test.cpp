/*
 * Checks CliOutput's two modes by giving it temporary files for stdout and stderr and reading them
 * back. On a terminal, progress is redrawn in place with ANSI escapes. Otherwise only changed
 * progress is written, as plain lines, and errors go to stderr.
 */
#include "cli/cli_output.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// Output written to a temporary file, read back whole.
class CapturedOutput {
public:
    // m_out and m_err are declared before output, so both files are open before CliOutput is
    // constructed with them.
    explicit CapturedOutput(bool terminal)
        : m_out(std::tmpfile())
        , m_err(std::tmpfile())
        , output(m_out, m_err, terminal) {}
    ~CapturedOutput() {
        std::fclose(m_out);
        std::fclose(m_err);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    QString out() { return read(m_out); }
    QString err() { return read(m_err); }

private:
    // The file position sits at the end after writing, so each read rewinds and returns everything
    // written so far.
    static QString read(std::FILE* file) {
        QFile reader;
        std::rewind(file);
        reader.open(file, QIODevice::ReadOnly);
        return QString::fromUtf8(reader.readAll());
    }

    std::FILE* m_out;
    std::FILE* m_err;

public:
    CliOutput output;
};

TEST(CliOutputTest, OnATerminalProgressIsRedrawnInPlace) {
    CapturedOutput captured(true);
    captured.output.progress({u"Tab 1  1/3"_s, u"Tab 2  0/1"_s});
    captured.output.progress({u"Tab 1  1/3"_s, u"Tab 2  0/1"_s}); // unchanged: nothing written
    captured.output.progress({u"Tab 1  2/3"_s});                  // one line fewer
    captured.output.line(u"Failed photos:"_s);
    // Each line follows a clear-line escape. The repeat writes nothing. The shorter third call
    // moves up two lines, rewrites the first, blanks the leftover second and moves back up one, so
    // the next line overwrites that blank.
    EXPECT_EQ(captured.out(), u"\x1b[2KTab 1  1/3\n\x1b[2KTab 2  0/1\n"
                              "\x1b[2F\x1b[2KTab 1  2/3\n\x1b[2K\n\x1b[1F"
                              "Failed photos:\n"_s);
}

TEST(CliOutputTest, WithoutATerminalEachChangeIsWrittenOnceAsPlainLines) {
    CapturedOutput captured(false);
    captured.output.progress({u"Tab 1  1/3"_s});
    captured.output.progress({u"Tab 1  1/3"_s});
    captured.output.progress({u"Tab 1  2/3"_s});
    captured.output.error(u"Not signed in."_s);
    EXPECT_EQ(captured.out(), u"Tab 1  1/3\nTab 1  2/3\n"_s);
    EXPECT_EQ(captured.err(), u"Not signed in.\n"_s);
}

} // namespace
} // namespace zorvek
