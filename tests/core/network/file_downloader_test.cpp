// The streamed download on a loopback server of the test's own: what is written, the progress,
// the silence time-out, failing answers, and which addresses are fetched at all.
#include "core/async/sync_wait.h"
#include "core/network/download_address.h"
#include "core/network/download_error.h"
#include "core/network/file_downloader.h"
#include "support/fake_http_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Each test downloads into installer.exe inside a fresh temporary directory, with its own fake
// server.
class FileDownloaderTest : public ::testing::Test {
protected:
    QString target() const { return dir.filePath(u"installer.exe"_s); }

    // Returns the DownloadError's text, or nullopt when the download completes. Other exception
    // types are not caught here and fail the test.
    std::optional<std::string> failureOf(FileDownloader& downloader, const QUrl& url) {
        try {
            syncWait(downloader.download(url, target()), 30s);
        } catch (const DownloadError& error) {
            return error.what();
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    test::FakeHttpServer server;
};

TEST_F(FileDownloaderTest, WritesTheAnswerToTheFileAndReportsProgress) {
    // 3 MiB, so the body arrives in more than one piece.
    const QByteArray body(3 * 1024 * 1024, 'z');
    server.respondWith(test::FakeResponse::text(200, body, "application/octet-stream"));
    FileDownloader downloader(60s);
    QList<std::pair<qint64, qint64>> reports;
    syncWait(downloader.download(server.url(u"/downloads/installer.exe"_s), target(),
                                 [&](qint64 received, qint64 total) {
                                     reports.append({received, total});
                                 }),
             30s);

    QFile written(target());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), body);
    ASSERT_FALSE(reports.isEmpty());
    // The last report has received and total both equal to the body size, and every report carries
    // the full size as its total.
    EXPECT_EQ(reports.last(), std::make_pair(body.size(), body.size()));
    for (const auto& [received, total] : reports)
        EXPECT_EQ(total, body.size());
    // No credentials: the downloader has no hook that could add any.
    const test::RecordedRequest& request = server.requests().at(0);
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("FirebaseUID"));
}

TEST_F(FileDownloaderTest, ASilentServerFailsTheDownloadAfterTheIdleTimeOut) {
    server.respondWith(test::FakeResponse::silent());
    // A 300 ms idle limit against a server that never sends, so the download fails with a Nothing
    // was received message.
    FileDownloader downloader(300ms);
    const auto failure = failureOf(downloader, server.url(u"/downloads/installer.exe"_s));
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("Nothing was received"), std::string::npos) << *failure;
    EXPECT_FALSE(QFile::exists(target())) << "the part written is removed";
}

TEST_F(FileDownloaderTest, AFailingAnswerLeavesNoFile) {
    // Both a 404 and a 500 answer fail with the status number in the message and leave no file
    // behind.
    for (const int status : {404, 500}) {
        server.respondWith(test::FakeResponse::text(status, "nope"));
        FileDownloader downloader(60s);
        const auto failure = failureOf(downloader, server.url(u"/downloads/installer.exe"_s));
        ASSERT_TRUE(failure.has_value()) << status;
        EXPECT_NE(failure->find(std::to_string(status)), std::string::npos) << *failure;
        EXPECT_FALSE(QFile::exists(target()));
    }
    FileDownloader downloader(60s);
    // A refused connection also ends in a DownloadError, and the optional tests true because it
    // holds a message.
    EXPECT_TRUE(failureOf(downloader, QUrl(u"http://127.0.0.1:%1/x"_s.arg(test::closedPort()))));
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(FileDownloaderTest, OnlyHttpsOrLoopbackAddressesAreFetched) {
    const std::pair<const char*, bool> cases[] = {
        {"https://downloads.example.com/a.exe", true},
        {"http://127.0.0.1:8790/downloads/a.exe", true},
        {"http://127.8.9.10/a.exe", true},
        {"http://localhost:8790/a.exe", true},
        {"http://[::1]:8790/a.exe", true},
        {"http://downloads.example.com/a.exe", false},
        {"http://10.0.0.5/a.exe", false},
        {"http://127.0.0.1.example.com/a.exe", false},
        {"ftp://127.0.0.1/a.exe", false},
        {"file:///tmp/a.exe", false},
        {"https:///a.exe", false},
        {"a.exe", false},
    };
    for (const auto& [address, permitted] : cases)
        EXPECT_EQ(isPermittedDownloadAddress(QUrl(QString::fromLatin1(address))), permitted)
            << address;

    // Refused before anything is sent or written.
    FileDownloader downloader(60s);
    // The ftp address ends in a DownloadError that says why the address was refused.
    const auto failure = failureOf(downloader, QUrl(u"ftp://127.0.0.1/a.exe"_s));
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->find("neither https nor on this machine"), std::string::npos) << *failure;
    EXPECT_FALSE(QFile::exists(target()));
}

} // namespace
} // namespace zorvek
