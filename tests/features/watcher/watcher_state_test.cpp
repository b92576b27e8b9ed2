/*
 * Unit tests of two value rules: WatcherState::copyWith, where an unset field keeps its old value
 * and a clear flag empties a field even when a new value comes with it, and
 * WatcherController::_statusFromString, which turns a stored per-album status into the status and
 * progress it sets on a DetectedFile while leaving the thumbnail alone.
 */
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/data/watcher_state.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <optional>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// fileName just repeats the path; these tests do not look at it.
DetectedFile photo(const QString& path) {
    return DetectedFile{.path = path, .fileName = path};
}

TEST(WatcherState, CopyWithKeepsWhatIsNotGivenAndTheClearFlagsWinOverAValue) {
    const WatcherState state{.watchedFolder = u"/shoot"_s,
                             .files = {photo(u"/a.jpg"_s)},
                             .isWatching = true,
                             .error = u"old"_s};

    // An empty change set gives back an equal state.
    EXPECT_EQ(state.copyWith({}), state);
    // files given as an empty list counts as given, so it replaces the one photo instead of
    // keeping it.
    const WatcherState replaced = state.copyWith({.watchedFolder = u"/other"_s,
                                                  .files = QList<DetectedFile>{},
                                                  .isWatching = false,
                                                  .error = u"new"_s});
    EXPECT_EQ(replaced.watchedFolder, u"/other"_s);
    EXPECT_TRUE(replaced.files.isEmpty());
    EXPECT_FALSE(replaced.isWatching);
    EXPECT_EQ(replaced.error, u"new"_s);

    const WatcherState cleared = state.copyWith({.watchedFolder = u"/other"_s,
                                                 .error = u"x"_s,
                                                 .clearError = true,
                                                 .clearWatchedFolder = true});
    EXPECT_EQ(cleared.error, std::nullopt);
    EXPECT_EQ(cleared.watchedFolder, std::nullopt);
    EXPECT_EQ(cleared.files, state.files);
    // Fields not named keep their values: files and isWatching are unchanged.
    EXPECT_TRUE(cleared.isWatching);
}

TEST(WatcherState, AStoredPerAlbumStatusReadsAsAPhotosStatusAndProgress) {
    struct Case {
        std::optional<QString> stored;
        FileStatus status;
        double progress;
    };
    // In these cases only exact lowercase "success" and "failed" change the outcome; "uploading",
    // a capitalised word, an empty string and no value all read as pending with progress 0.
    const Case cases[] = {
        {std::nullopt, FileStatus::pending, 0.0},
        {u"uploading"_s, FileStatus::pending, 0.0}, // interrupted: uploaded again
        {u"success"_s, FileStatus::done, 1.0},
        {u"failed"_s, FileStatus::failed, 0.0},
        {u"pending"_s, FileStatus::pending, 0.0},
        {u"Success"_s, FileStatus::pending, 0.0}, // compared exactly
        {u""_s, FileStatus::pending, 0.0},
    };
    // A photo that was done before: every field the status decides is set.
    const DetectedFile before =
        photo(u"/a.jpg"_s)
            .copyWith(
                {.status = FileStatus::done, .thumbnailPath = u"/t.jpg"_s, .uploadProgress = 1.0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(u"<none>"_s).toStdString());
        const DetectedFile after = before.copyWith(WatcherController::_statusFromString(c.stored));
        EXPECT_EQ(after.status, c.status);
        EXPECT_EQ(after.uploadProgress, c.progress);
        // The thumbnail path is outside what the status decides, so it survives every case.
        EXPECT_EQ(after.thumbnailPath, u"/t.jpg"_s);
    }
}

} // namespace
} // namespace zorvek
