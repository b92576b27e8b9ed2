/*
 * Tests the Browser front end. open refuses any address that is not an absolute http or https URL
 * with a host, logging one warning per refusal. It passes accepted ones to launch in normalised,
 * fully encoded form. XdgBrowser and the browser from createBrowser run shell scripts that write
 * their argument count and arguments to a file, showing that the address arrives as one argument
 * without shell evaluation.
 */
#include "core/platform/command_browser.h"
#include "core/platform/xdg_browser.h"
#include "log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zorvek;

namespace {

// launch only records the URL and reports success, so the test sees exactly what open lets
// through.
class RecordingBrowser final : public Browser {
public:
    QList<QUrl> launched;

protected:
    bool launch(const QUrl& url) override {
        launched.append(url);
        return true;
    }
};

TEST(BrowserTest, OnlyAbsoluteWebAddressesWithAHostReachTheLauncher) {
    // Covers other schemes and mixed-case javascript, empty and relative input, missing or empty
    // hosts, a space in the host, an embedded newline, and a leading dash that a launcher could
    // read as an option.
    const QStringList refused = {
        QStringLiteral("javascript:alert(document.cookie)"),
        QStringLiteral("JavaScript://example.com/%0Aalert(1)"),
        QStringLiteral("file:///etc/passwd"),
        QStringLiteral("data:text/html,<script>alert(1)</script>"),
        QStringLiteral("ftp://example.com/file"),
        QStringLiteral("mailto:someone@example.com"),
        QString(),
        QStringLiteral("relative/page.html"),
        QStringLiteral("/absolute/path"),
        QStringLiteral("//example.com/no-scheme"),
        QStringLiteral("http://"),
        QStringLiteral("https://"),
        QStringLiteral("http:example.com"),
        QStringLiteral("https:///path-only"),
        QStringLiteral("https://exa mple.com/"),
        QStringLiteral("https://example.com/\n--new-window"),
        QStringLiteral("-https://example.com"),
    };
    RecordingBrowser browser;
    const LogCapture log;
    for (const QString& address : refused)
        EXPECT_FALSE(browser.open(address)) << address.toStdString();
    EXPECT_TRUE(browser.launched.isEmpty());
    // One warning per refused address: seventeen inputs, seventeen warnings.
    EXPECT_EQ(log.warnings().size(), refused.size());

    // Each pair is an input and what launch receives. Scheme and host are lowercased, existing %20
    // escapes are kept, and IPv6 literals keep their brackets.
    const QList<std::pair<QString, QString>> accepted = {
        {QStringLiteral("https://example.com/sign-in?state=a%20b&x=1"),
         QStringLiteral("https://example.com/sign-in?state=a%20b&x=1")},
        {QStringLiteral("HTTP://Example.COM"), QStringLiteral("http://example.com")},
        {QStringLiteral("http://127.0.0.1:8080/callback"),
         QStringLiteral("http://127.0.0.1:8080/callback")},
        {QStringLiteral("https://[::1]/"), QStringLiteral("https://[::1]/")},
    };
    for (const auto& [address, expected] : accepted) {
        EXPECT_TRUE(browser.open(address)) << address.toStdString();
        ASSERT_FALSE(browser.launched.isEmpty());
        // takeLast removes the entry again, so each pair is checked against its own launch only.
        EXPECT_EQ(browser.launched.takeLast().toString(QUrl::FullyEncoded), expected);
    }
}

TEST(XdgBrowserTest, AddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record"));
    const QString opener = dir.filePath(QStringLiteral("fake-opener"));
    {
        QFile script(opener);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes the argument count and each argument on its own line, then renames the file into
        // place so the test never reads half of it.
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$#\" \"$@\" > '" +
                     QFile::encodeName(record) + ".tmp'\nmv '" + QFile::encodeName(record) +
                     ".tmp' '" + QFile::encodeName(record) + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    const QString planted = dir.filePath(QStringLiteral("planted"));
    // Would run commands if any shell evaluated it: $(...), ';' and quotes all stay literal.
    const QString address = QStringLiteral("https://example.com/a;touch%20") +
                            QString::fromLatin1(QUrl::toPercentEncoding(planted)) +
                            QStringLiteral("?x=$(touch)&y='z'");

    XdgBrowser browser(opener);
    ASSERT_TRUE(browser.open(address));
    // The test polls for up to 10 seconds for the record file; the script's rename makes it appear
    // only when complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));

    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = recorded.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    // A count of 1 means the whole address, with ';', '$(...)' and quotes, arrived as a single
    // argument. The planted file's absence shows that nothing inside it ran.
    EXPECT_EQ(lines.at(0), "1");
    EXPECT_EQ(QString::fromUtf8(lines.at(1)), address);
    EXPECT_FALSE(QFile::exists(planted));
}

TEST(CommandBrowserTest, TheConfiguredCommandGetsTheAddressAsItsLastArgument) {
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record"));
    const QString program = dir.filePath(QStringLiteral("fake-browser"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n"
                     "printf '%s\\n' \"$#\" \"$@\" > '" +
                     QFile::encodeName(record) + ".tmp'\nmv '" + QFile::encodeName(record) +
                     ".tmp' '" + QFile::encodeName(record) + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }
    // The first entry is the program and the rest are fixed arguments. "two words" must stay one
    // argument despite its space.
    const std::unique_ptr<Browser> browser = createBrowser(
        QStringList{program, QStringLiteral("--new-window"), QStringLiteral("two words")});
    const QString address = QStringLiteral("https://example.com/a?x=$(touch)&y='z'");
    ASSERT_TRUE(browser->open(address));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 10000));

    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = recorded.readAll().split('\n');
    ASSERT_GE(lines.size(), 4);
    // Three arguments: the two configured ones, then the address in its strict-mode, fully encoded
    // form.
    EXPECT_EQ(lines.at(0), "3");
    EXPECT_EQ(lines.at(1), "--new-window");
    EXPECT_EQ(lines.at(2), "two words");
    EXPECT_EQ(QString::fromUtf8(lines.at(3)),
              QUrl(address, QUrl::StrictMode).toString(QUrl::FullyEncoded));
    // Refused addresses never reach the command.
    EXPECT_FALSE(browser->open(QStringLiteral("file:///etc/passwd")));
}

TEST(XdgBrowserTest, MissingOpenerIsReportedAsFailure) {
    QTemporaryDir dir;
    // The opener path names a file that does not exist in the empty temporary folder.
    XdgBrowser browser(dir.filePath(QStringLiteral("no-such-opener")));
    const LogCapture log;
    EXPECT_FALSE(browser.open(QStringLiteral("https://example.com/")));
    // The failed start is logged exactly once.
    EXPECT_EQ(log.warnings().size(), 1);
}

} // namespace
