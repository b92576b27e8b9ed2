// The Linux installer start: a file whose detached signature verifies runs (it writes a marker);
// anything else is refused before anything runs. Also the private folder downloads go into.
#include "core/platform/code_signature_error.h"
#include "core/platform/installer_launcher.h"
#include "core/platform/private_folder.h"
#include "file_mode.h"
#include "installer_signature_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// The publisher the launcher trusts; the signature documents below name it or another publisher.
const QString launcherPublisher = u"Zorvek Local Development"_s;

class InstallerLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makePrivateFolder(dir.path(), u"zorvek-update"_s);
        installer = QDir(folder).filePath(u"ZorvekUploaderSetup.exe"_s);
        marker = dir.filePath(u"marker"_s);
        // The script writes "installed N" to the marker, N being its argument count, so "installed
        // 0" shows it ran with no arguments.
        script = "#!/bin/sh\nprintf 'installed %s\\n' \"$#\" > '" + marker.toUtf8() + "'\n";
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        // Leaves the file owner-only read and write; the last spoiler adds group write, which must
        // then be refused.
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    void writeSigned(const QByteArray& bytes, const QString& signedBy) {
        write(installer, bytes);
        // The .sig file beside the installer holds the JSON document signed by `key` over `bytes`
        // in the publisher's name.
        write(installer + u".sig"_s,
              QByteArray::fromStdString(key.document(bytes, signedBy).dump()));
    }

    // A new launcher trusting only launcherPublisher and the public half of `key`.
    std::unique_ptr<InstallerLauncher> launcher() const {
        return createSystemInstallerLauncher(
            InstallerTrust{.expectedPublisher = launcherPublisher, .publicKey = key.publicKey});
    }

    // Returns the message of a CodeSignatureError, or nullopt when verifyAndStart returns
    // normally; any other exception propagates.
    std::optional<std::string> refusal() {
        try {
            launcher()->verifyAndStart(installer);
        } catch (const CodeSignatureError& error) {
            return error.what();
        }
        return std::nullopt;
    }

    QByteArray markerText() const {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    test::SigningKey key;
    QString folder;
    QString installer;
    QString marker;
    QByteArray script;
};

TEST_F(InstallerLauncherTest, APrivateFolderIsNewAndOwnerOnly) {
    EXPECT_EQ(fileMode(folder), 0700);
    // The same prefix yields a new folder each time, its name being the prefix followed by '-' and
    // a suffix.
    const QString second = makePrivateFolder(dir.path(), u"zorvek-update"_s);
    EXPECT_NE(second, folder);
    EXPECT_TRUE(QFileInfo(second).isDir());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(u"zorvek-update-"_s));
}

TEST_F(InstallerLauncherTest, AVerifiedInstallerRunsWithoutArguments) {
    writeSigned(script, launcherPublisher);
    EXPECT_EQ(launcher()->detachedSignatureSuffix(), u".sig"_s);
    launcher()->verifyAndStart(installer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return markerText() == "installed 0\n"; }, 10000))
        << markerText().toStdString();
}

TEST_F(InstallerLauncherTest, AnInstallerThatDoesNotVerifyNeverRuns) {
    const std::function<void()> spoilers[] = {
        // A signature by the trusted key of other bytes.
        [&] {
            writeSigned("#!/bin/sh\nexit 0\n", launcherPublisher);
            // The signature covers the exit script, but the installer's bytes are replaced
            // afterwards.
            write(installer, script);
        },
        // By another publisher.
        [&] { writeSigned(script, u"Someone Else Ltd"_s); },
        // None at all.
        [&] {
            writeSigned(script, launcherPublisher);
            QFile::remove(installer + u".sig"_s);
        },
        // A link in the installer's place, even to a file the signature fits.
        [&] {
            writeSigned(script, launcherPublisher);
            const QString real = dir.filePath(u"real.exe"_s);
            QFile::rename(installer, real);
            // Now a link to real.exe, whose bytes are the ones signed.
            QFile::link(real, installer);
        },
        // A file others may change.
        [&] {
            writeSigned(script, launcherPublisher);
            QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::WriteGroup);
        },
    };
    int index = 0;
    for (const auto& spoil : spoilers) {
        // Each spoiler starts with no installer in place, so leftovers of the previous case cannot
        // decide the result.
        QFile::remove(installer);
        spoil();
        EXPECT_TRUE(refusal().has_value()) << "case " << index;
        ++index;
    }
    // Gives any script that was started time to write the marker before its absence is checked.
    QTest::qWait(300);
    EXPECT_FALSE(QFile::exists(marker)) << "nothing ran";
}

} // namespace
} // namespace zorvek
