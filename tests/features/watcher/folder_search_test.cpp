/*
 * Tests two folder readers on real temporary directories: a background recursive photo search over
 * several folders, and a one-level listing of a single watch folder. The fixture creates empty
 * files under a QTemporaryDir and hands out paths with native separators. Expectations therefore
 * compare the same path spelling the code returns.
 */
#include "core/async/sync_wait.h"
#include "features/watcher/data/folder_image_search.h"
#include "features/watcher/data/folder_listing.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class FolderSearchTest : public ::testing::Test {
protected:
    // Creates the parent folders first, then an empty file. The open is checked with EXPECT, so a
    // failure is reported but the path is still returned.
    QString make(const QString& relative) {
        const QString path = QDir::toNativeSeparators(m_root.filePath(relative));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    QString path(const QString& relative) const {
        return QDir::toNativeSeparators(m_root.filePath(relative));
    }

    // Removed with its contents when the fixture is destroyed, so each test starts from an empty
    // root.
    QTemporaryDir m_root;
};

TEST_F(FolderSearchTest, FindsThePhotosBelowEachFolderInTurnFollowingLinksWithoutLooping) {
    // An upper-case extension and a hidden dot-file must both be found.
    const QStringList firstPhotos = {make(u"a/1.jpg"_s), make(u"a/x/2.PNG"_s),
                                     make(u"a/x/y/.3.jpeg"_s)};
    make(u"a/notes.txt"_s);
    make(u"a/x/movie.mov"_s);
    const QString linked = make(u"elsewhere/4.jpg"_s);
    // a/link points outside the scanned tree, and a/x/loop points back at a, a cycle the search
    // must not follow forever.
    ASSERT_TRUE(QFile::link(path(u"elsewhere"_s), path(u"a/link"_s)));
    ASSERT_TRUE(QFile::link(path(u"a"_s), path(u"a/x/loop"_s)));
    const QString second = make(u"b/5.jpg"_s);

    // The missing folder sits between the real ones, to check that it neither stops the search nor
    // adds results. The 30 seconds bound the background run.
    const QStringList found = syncWait(
        scanFoldersForImagesInBackground({path(u"a"_s), path(u"missing"_s), path(u"b"_s)}), 30s);

    // b holds one photo and is scanned last, so it must be the final entry and everything before
    // it comes from a.
    EXPECT_EQ(found.last(), second) << "folders in the given order";
    const QStringList inFirst = found.mid(0, found.size() - 1);
    for (const QString& photo : firstPhotos)
        EXPECT_EQ(inFirst.count(photo), 1) << photo.toStdString();
    // Photos reached through a link are reported under the link's path. That is why the target's
    // own path must not appear.
    EXPECT_EQ(inFirst.count(path(u"a/link/4.jpg"_s)), 1) << "through the link";
    EXPECT_FALSE(found.contains(linked)) << "only below the dropped folders";
    for (const QString& photo : found)
        EXPECT_TRUE(photo.endsWith(u".jpg"_s, Qt::CaseInsensitive) ||
                    photo.endsWith(u".jpeg"_s, Qt::CaseInsensitive) ||
                    photo.endsWith(u".png"_s, Qt::CaseInsensitive))
            << photo.toStdString();
}

TEST_F(FolderSearchTest, AWatchFolderListingHasItsDirectFilesOrTellsAMissingFolderApart) {
    const QString photo = make(u"shoot/1.jpg"_s);
    const QString other = make(u"shoot/notes.txt"_s);
    make(u"shoot/sub/2.jpg"_s);
    // Only direct files are listed, photos and non-photos alike, and sub/2.jpg is left out.
    // Sorting makes the comparison independent of order.
    const FolderListing listing = FolderListing::of(path(u"shoot"_s));
    ASSERT_TRUE(listing.ok()) << listing.error.toStdString();
    QStringList files = listing.files;
    files.sort();
    EXPECT_EQ(files, QStringList({photo, other}));

    // A missing folder and a path that is a plain file both fail with the other kind, an error
    // text naming the path, and no files.
    for (const QString& bad : {path(u"gone"_s), photo}) {
        const FolderListing failed = FolderListing::of(bad);
        EXPECT_EQ(failed.failure, FolderListing::Failure::other) << bad.toStdString();
        EXPECT_TRUE(failed.error.contains(bad)) << failed.error.toStdString();
        EXPECT_TRUE(failed.files.isEmpty());
    }
}

} // namespace
} // namespace zorvek
