/*
 * Checks AppPaths. fromSystem must report folders under HOME. Every program file must sit directly
 * in the data folder. ensureDataFolder must create nested folders with mode 0700, succeed again on
 * an existing folder, and fail when a regular file occupies the path.
 */
#include "core/platform/app_paths.h"
#include "file_mode.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zorvek;

namespace {

TEST(AppPathsTest, SystemFoldersComeFromTheUsersHome) {
    // test_main gives every test process a private HOME; the OS answers must lie inside it.
    const QString home = QDir::homePath();
    const AppPaths paths = AppPaths::fromSystem();
    ASSERT_TRUE(paths.documents.has_value());
    EXPECT_TRUE(paths.documents->startsWith(home)) << paths.documents->toStdString();
    EXPECT_TRUE(paths.data.startsWith(home)) << paths.data.toStdString();
    EXPECT_TRUE(paths.data.endsWith(QCoreApplication::applicationName()));
    EXPECT_FALSE(paths.temp.isEmpty());
}

TEST(AppPathsTest, DataFolderIsCreatedPrivateAndHoldsTheProgramsFiles) {
    QTemporaryDir dir;
    const AppPaths paths{.documents = std::nullopt,
                         .temp = dir.path(),
                         .data = dir.filePath(QStringLiteral("a/b/data"))};
    // Preferences, key, lock and log paths all have the data folder itself as parent, not a
    // subfolder.
    for (const QString& file :
         {paths.preferencesFile(), paths.keyFile(), paths.lockFile(), paths.logFolder()})
        EXPECT_EQ(QFileInfo(file).path(), paths.data);

    // data is a/b/data inside an empty temporary folder, so both missing parents must be created
    // too.
    ASSERT_TRUE(paths.ensureDataFolder());
    EXPECT_EQ(fileMode(paths.data), 0700);
    EXPECT_TRUE(paths.ensureDataFolder()) << "an existing folder is fine";

    // blocked points its data folder at the preferences path, which the next lines create as an
    // empty regular file.
    const AppPaths blocked{
        .documents = std::nullopt, .temp = dir.path(), .data = paths.preferencesFile()};
    QFile file(paths.preferencesFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(blocked.ensureDataFolder()) << "a file where the folder belongs";
}

} // namespace
