#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace zorvek::test {

// Chromium (Debian's "chromium") as the system browser of a test: command() is what the
// "browser_command" setting would hold. Every launch runs headless in a fresh profile of its own
// with a DevTools port, through which pageTitle() reads what a tab shows. The destructor ends
// every browser started, by the process id each launch recorded.
class HeadlessChromium {
public:
    HeadlessChromium();
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium&) = delete;
    HeadlessChromium& operator=(const HeadlessChromium&) = delete;

    // False (with the reason) when chromium is not installed.
    static bool isAvailable(QString* reason);

    QStringList command() const { return {m_launcher}; }
    int launches() const;

    // The title of a tab whose address starts with `urlPrefix`, in any browser started so far,
    // waiting up to `timeoutMs` for one to show up.
    std::optional<QString> pageTitle(const QString& urlPrefix, int timeoutMs = 15000) const;

    // Ends every browser started so far and forgets them.
    void closeAll();

private:
    QStringList profiles() const;

    QTemporaryDir m_dir;
    QString m_launcher;
};

} // namespace zorvek::test
