#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <unistd.h>

#include <cstdio>

namespace zorvek::test {

// Points this process's stderr (file descriptor 2) at a temporary file until finish(), so a
// test reads exactly what the program wrote to the console.
class StderrCapture {
public:
    StderrCapture() {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Restores stderr and returns what was written meanwhile.
    QString finish() {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
            QFile reader(m_file.fileName());
            reader.open(QIODevice::ReadOnly);
            m_text = QString::fromUtf8(reader.readAll());
        }
        return m_text;
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
    QString m_text;
};

} // namespace zorvek::test
