#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace zorvek::test {

// One zorvek-standin started on a free port with a data folder of its own, stopped when this
// object goes. The contract tests talk to it over HTTP only, as the program and the stack do.
class StandinProcess {
public:
    static constexpr const char* adminToken = "contract-test-admin-token";
    static constexpr const char* project = "demo-contract";

    // `seedPath` defaults to the fixture seed beside these tests; `extraArguments` are appended.
    // `dataDir` empty: a fresh temporary folder.
    explicit StandinProcess(QString seedPath = {}, QStringList extraArguments = {},
                            QString dataDir = {});
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Empty when the stand-in did not print its ready line; error() says why.
    const QString& baseUrl() const { return m_baseUrl; }
    const QString& error() const { return m_error; }
    QString dataDir() const;
    QString url(const QString& pathAndQuery) const { return m_baseUrl + pathAndQuery; }
    // What it wrote to stderr so far (request lines).
    QString log();

    static QString fixtureSeed();

private:
    QTemporaryDir m_temporary;
    QString m_dataDir;
    std::unique_ptr<QProcess> m_process;
    QString m_baseUrl;
    QString m_error;
    QByteArray m_stderr;
};

} // namespace zorvek::test
