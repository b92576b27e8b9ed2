#include "standin_process.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace zorvek::test {

QString StandinProcess::fixtureSeed() {
    return QStringLiteral(ZORVEK_SOURCE_DIR "/tests/tools/standin/contract_seed.json");
}

// With no data directory given, one named data under m_temporary is used, so m_temporary must be
// constructed before m_dataDir.
StandinProcess::StandinProcess(QString seedPath, QStringList extraArguments, QString dataDir)
    : m_dataDir(dataDir.isEmpty() ? m_temporary.filePath(QStringLiteral("data"))
                                  : std::move(dataDir))
    , m_process(std::make_unique<QProcess>()) {
    QStringList arguments{QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--data"),
                          m_dataDir,
                          QStringLiteral("--seed"),
                          seedPath.isEmpty() ? fixtureSeed() : seedPath,
                          QStringLiteral("--admin-token"),
                          QString::fromLatin1(adminToken),
                          QStringLiteral("--firebase-project"),
                          QString::fromLatin1(project)};
    arguments << extraArguments;
    m_process->start(QStringLiteral(ZORVEK_STANDIN_EXECUTABLE), arguments);
    if (!m_process->waitForStarted(10'000)) {
        m_error = m_process->errorString();
        return;
    }
    // The whole line must match, newline included, so a partial read does not count as ready.
    static const QRegularExpression ready(
        QStringLiteral("^zorvek-standin ready on (http://127\\.0\\.0\\.1:\\d+)\\n$"));
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30'000) {
        // Only the first complete line is examined; if it is not the ready line, it is reported as
        // the error.
        if (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine());
            const auto match = ready.match(line);
            if (match.hasMatch())
                m_baseUrl = match.captured(1);
            else
                m_error = QStringLiteral("unexpected first line: ") + line;
            return;
        }
        // A process that has exited can no longer print the line, so its standard error becomes
        // the reason.
        if (m_process->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("the stand-in exited: ") +
                      QString::fromUtf8(m_process->readAllStandardError());
            return;
        }
        // Waits at most 100 ms so the loop keeps rechecking for exit and for the 30 s limit.
        m_process->waitForReadyRead(100);
    }
    m_error = QStringLiteral("no ready line within 30 s");
}

StandinProcess::~StandinProcess() {
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // kill is used only if the process ignores terminate for 10 s.
        if (!m_process->waitForFinished(10'000)) {
            m_process->kill();
            m_process->waitForFinished(10'000);
        }
    }
}

QString StandinProcess::dataDir() const {
    return m_dataDir;
}

QString StandinProcess::log() {
    m_stderr += m_process->readAllStandardError();
    return QString::fromUtf8(m_stderr);
}

} // namespace zorvek::test
