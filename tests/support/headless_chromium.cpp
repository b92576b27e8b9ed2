/*
 * Gives tests a headless chromium that they start through a generated shell launcher, and lets
 * them read what its tabs show and stop it afterwards. The constructor writes that launcher into
 * the temporary directory. Each run of the launcher creates a "profile.XXXXXX" directory with a
 * ".pid" and a ".log" file beside it. profiles() lists those directories: launches() counts them,
 * and pageTitle() reads each one's DevTools port to ask chromium for its tabs. closeAll() signals
 * every recorded process that is still alive and then deletes the profiles, which sets launches()
 * back to zero.
 */
#include "support/headless_chromium.h"

#include "core/async/sync_wait.h"
#include "core/network/http_client.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <nlohmann/json.hpp>

namespace zorvek::test {

namespace {

// A file that is missing or unreadable comes back empty, so callers treat empty as "not there
// (yet)".
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Alive and not a zombie waiting for a parent that never reaps it.
bool isRunning(const QString& pid) {
    // The stat line reads "pid (comm) state ...", and comm may itself hold ')', so the last ')' is
    // used. For "1234 (chromium) S ..." close is 14 and the state is at index 16, 'S'. A gone
    // process has no stat file and counts as not running.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() && stat.at(close + 2) != 'Z';
}

} // namespace

// `reason` is written only on the false path, so it must point somewhere whenever chromium may be
// missing.
bool HeadlessChromium::isAvailable(QString* reason) {
    if (!QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        return true;
    *reason = QStringLiteral("chromium is not installed (scripts/setup installs it)");
    return false;
}

HeadlessChromium::HeadlessChromium() {
    m_launcher = m_dir.filePath(QStringLiteral("launch-chromium"));
    QFile script(m_launcher);
    if (!script.open(QIODevice::WriteOnly))
        return;
    // Each launch: a fresh profile, its process id beside it, then chromium in its place. The
    // flags keep it from reaching anything but the addresses it is given.
    script.write("#!/bin/sh\n"
                 "profile=$(mktemp -d '" +
                 QFile::encodeName(m_dir.path()) +
                 "/profile.XXXXXX') || exit 1\n"
                 "echo $$ > \"$profile.pid\"\n"
                 "exec chromium --headless --no-sandbox --disable-gpu --disable-quic "
                 "--no-first-run --disable-background-networking --disable-component-update "
                 "--disable-sync --remote-debugging-port=0 --user-data-dir=\"$profile\" \"$@\" "
                 "> \"$profile.log\" 2>&1\n");
    script.close();
    // The owner needs the execute bit, because the launcher path is what command() hands out to be
    // run.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

HeadlessChromium::~HeadlessChromium() {
    closeAll();
}

QStringList HeadlessChromium::profiles() const {
    QStringList found;
    const QDir dir(m_dir.path());
    // Only directories are listed, so the ".pid" and ".log" files beside each profile are not
    // counted as launches.
    for (const QString& name :
         dir.entryList({QStringLiteral("profile.*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        found << dir.filePath(name);
    return found;
}

int HeadlessChromium::launches() const {
    return int(profiles().size());
}

std::optional<QString> HeadlessChromium::pageTitle(const QString& urlPrefix, int timeoutMs) const {
    HttpClient client(
        HttpTimeouts{.connect = std::chrono::seconds(2), .receive = std::chrono::seconds(5)});
    std::optional<QString> title;
    // qWaitFor keeps processing events and reruns the lambda until it returns true or the timeout
    // passes, so profiles and tabs that appear later are still found.
    const bool loaded = QTest::qWaitFor(
        [&] {
            for (const QString& profile : profiles()) {
                // Chromium writes DevToolsActivePort once it is listening, with the port on its
                // first line. Until then the file reads empty and that profile is skipped for this
                // round.
                const QByteArray port =
                    readFile(profile + QStringLiteral("/DevToolsActivePort")).split('\n').first();
                if (port.isEmpty())
                    continue;
                const HttpResponse tabs = syncWait(
                    client.send({.url = QUrl(QStringLiteral("http://127.0.0.1:%1/json/list")
                                                 .arg(QString::fromLatin1(port)))}),
                    std::chrono::seconds(10));
                // Parsing with exceptions off turns a failed or non-JSON answer into a discarded
                // value, which the array check then skips.
                const nlohmann::json list =
                    nlohmann::json::parse(tabs.body.toStdString(), nullptr, false);
                if (!list.is_array())
                    continue;
                for (const nlohmann::json& tab : list) {
                    const QString url = QString::fromStdString(tab.value("url", std::string()));
                    const QString shown = QString::fromStdString(tab.value("title", std::string()));
                    // A title that is still the address ("127.0.0.1:port/?...", escaped as
                    // HTML) means the page has not loaded yet.
                    static const QRegularExpression address(QStringLiteral("^[\\w.-]+:\\d+/"));
                    // A title equal to part of the URL, or one still shaped like "host:port/", is
                    // the placeholder chromium shows before the document's own title arrives.
                    if (url.startsWith(urlPrefix) && !shown.isEmpty() && !url.contains(shown) &&
                        !address.match(shown).hasMatch()) {
                        title = shown;
                        return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
    // `title` is set only on the round that returned true, so the timeout path gives nullopt.
    return loaded ? title : std::nullopt;
}

void HeadlessChromium::closeAll() {
    QStringList pids;
    for (const QString& profile : profiles()) {
        const QString pid =
            QString::fromLatin1(readFile(profile + QStringLiteral(".pid"))).trimmed();
        // Processes that have already exited are left out, so they get no signal and are not
        // waited for.
        if (!pid.isEmpty() && isRunning(pid))
            pids << pid;
    }
    if (pids.isEmpty())
        return;
    // All survivors get SIGTERM together, then up to 5 s to exit; any still running after that get
    // SIGKILL.
    QProcess::execute(QStringLiteral("kill"), QStringList{QStringLiteral("-TERM")} + pids);
    const bool stopped = QTest::qWaitFor(
        [&] {
            for (const QString& pid : pids) {
                if (isRunning(pid))
                    return false;
            }
            return true;
        },
        5000);
    for (const QString& pid : pids) {
        if (!stopped && isRunning(pid))
            QProcess::execute(QStringLiteral("kill"), {QStringLiteral("-KILL"), pid});
    }
    // The profiles are removed even when a process could not be stopped.
    for (const QString& profile : profiles()) {
        QDir(profile).removeRecursively();
        QFile::remove(profile + QStringLiteral(".pid"));
    }
}

} // namespace zorvek::test
