/*
 * Checks the path and size helpers of FileUtils, building each path from pieces joined by the
 * platform separator so the expectations hold whichever separator is in use. Extensions are taken
 * from the last dot of the whole path, and names and shortened folders are split only at the
 * separator. Size strings use one unit with one decimal, and once a path has a size string it
 * stays the same for the rest of the run.
 */
#include "core/utils/file_utils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

const QString sep(FileUtils::separator);

// Joins the pieces with the separator, so a leading empty piece gives an absolute path: {"",
// "Photos"} becomes the separator followed by Photos.
QString path(std::initializer_list<const char*> pieces) {
    QStringList parts;
    for (const char* piece : pieces)
        parts << QString::fromUtf8(piece);
    return parts.join(sep);
}

TEST(FileUtilsTest, PhotosAreJudgedByTheLastDotOfTheWholePath) {
    struct Case {
        QString path;
        bool image;
    };
    const Case cases[] = {
        {path({"", "Photos", "IMG_0001.JPG"}), true},
        {path({"", "Photos", "x.JPEG"}), true},
        {path({"", "Photos", "scan.png"}), true},
        {path({"", "a.jpg", "notes"}), false},
        {path({"", "Photos", "README"}), false},
        {path({"", "Photos", "IMG_1.HEIC"}), false},
        {path({"", "Photos", "anim.gif"}), false},
        {path({"", "Photos", "scan.tiff"}), false},
        {path({"", "Photos", "archive.jpg.zip"}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileUtils::isImageFile(c.path), c.image) << c.path.toStdString();
    EXPECT_EQ(FileUtils::extension(QStringLiteral("no-dot")), QString());
    // The extension runs past the separator to the end of the path, so here it is .b, the
    // separator and c.
    EXPECT_EQ(FileUtils::extension(path({"", "a.b", "c"})), QStringLiteral(".b") + sep + u'c');
}

TEST(FileUtilsTest, NamesAndShortenedFoldersSplitAtTheSeparatorOnly) {
    EXPECT_EQ(FileUtils::fileName(path({"", "Photos", "IMG_0001.JPG"})), "IMG_0001.JPG");
    EXPECT_EQ(FileUtils::fileName(QStringLiteral("IMG_0001.JPG")), "IMG_0001.JPG");
    // A deep path keeps only its last two folders, Pictures and Shoot, while a single folder and a
    // path ending in the separator come back unchanged.
    EXPECT_EQ(FileUtils::truncatePath(path({"", "Users", "Ann", "Pictures", "Shoot"})),
              QStringLiteral("Pictures") + sep + "Shoot");
    EXPECT_EQ(FileUtils::truncatePath(path({"", "Photos"})), path({"", "Photos"}));
    EXPECT_EQ(FileUtils::truncatePath(path({"", "a", "b", ""})), path({"", "a", "b", ""}));
}

TEST(FileUtilsTest, SizesAreShownInOneUnitWithOneDecimalAndKeptForTheRun) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // 1048575 bytes is still below one megabyte, so it stays in KB and 1023.999 rounds to 1024.0;
    // 5 * 1048576 / 2 is 2621440 bytes, shown as 2.5 MB.
    const Case cases[] = {
        {0, "0 B"},       {512, "512 B"},         {1023, "1023 B"},    {1024, "1.0 KB"},
        {1536, "1.5 KB"}, {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 / 2, "2.5 MB"}};
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("f%1").arg(c.bytes));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Resizing gives the file exactly c.bytes bytes before its size is first asked for.
        ASSERT_TRUE(out.resize(c.bytes));
        out.close();
        EXPECT_EQ(FileUtils::fileSizeString(file), QString::fromUtf8(c.text)) << c.bytes;
    }

    // A file that grows keeps its first size; a missing one stays "--" after it appears.
    const QString growing = dir.filePath(QStringLiteral("f512"));
    // The file named f512 was already measured in the loop, so growing it to 4096 bytes must not
    // change its string.
    QFile(growing).resize(4096);
    EXPECT_EQ(FileUtils::fileSizeString(growing), "512 B");
    const QString late = dir.filePath(QStringLiteral("late.jpg"));
    EXPECT_EQ(FileUtils::fileSizeString(late), "--");
    QFile created(late);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.write("x");
    created.close();
    EXPECT_EQ(FileUtils::fileSizeString(late), "--");
    // A directory also gives --.
    EXPECT_EQ(FileUtils::fileSizeString(dir.path()), "--");
}

} // namespace
} // namespace zorvek
