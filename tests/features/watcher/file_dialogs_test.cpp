/*
 * Tests the two file-dialog providers: a preset one that answers from fixed lists, and a relay
 * that forwards requests to whatever dialogs are attached. Every request is awaited through
 * syncWait with a one second limit.
 */
#include "core/async/sync_wait.h"
#include "features/watcher/data/file_dialogs_relay.h"
#include "features/watcher/data/preset_file_dialogs.h"
#include "support/qt_printers.h"
#include "watcher_fakes.h"

#include <gtest/gtest.h>

#include <chrono>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Files = std::optional<QList<FileDialogs::ChosenFile>>;

// The extensions are lower case, yet a.JPG passes below, so matching ignores case.
const QStringList photoExtensions = {u"jpg"_s, u"jpeg"_s, u"png"_s};

TEST(FileDialogs, PresetAnswersOfferOnlyWhatTheFilterAcceptsAndNothingWhenNoneIsLeft) {
    PresetFileDialogs preset({u"/s/a.JPG"_s, u"/s/b.gif"_s, u"/s/c.png"_s, u"/s/noext"_s},
                             u"/watch"_s);
    // Only files whose extension is in the filter are offered, each paired with its file name.
    // b.gif and the file with no extension are dropped.
    EXPECT_EQ(syncWait(preset.pickFiles(u"Choose Photos"_s, photoExtensions), 1s),
              Files(QList<FileDialogs::ChosenFile>{{u"/s/a.JPG"_s, u"a.JPG"_s},
                                                   {u"/s/c.png"_s, u"c.png"_s}}));
    // When the filter leaves no file the answer is nullopt, not an empty list, the same as a
    // cancelled dialog.
    EXPECT_EQ(syncWait(preset.pickFiles(u"Choose Photos"_s, {u"tiff"_s}), 1s), std::nullopt);
    EXPECT_EQ(syncWait(preset.pickFolder(u"Select Watch Folder"_s), 1s), u"/watch"_s);
    PresetFileDialogs none({}, std::nullopt);
    EXPECT_EQ(syncWait(none.pickFolder(u"Select Watch Folder"_s), 1s), std::nullopt);
}

TEST(FileDialogs, TheRelayAnswersNothingUntilDialogsAreAttachedAndThenPassesRequestsOn) {
    FileDialogsRelay relay;
    // With nothing attached, each request answers nullopt at once.
    EXPECT_EQ(syncWait(relay.pickFiles(u"Choose Photos"_s, photoExtensions), 1s), std::nullopt);
    EXPECT_EQ(syncWait(relay.pickFolder(u"Select Watch Folder"_s), 1s), std::nullopt);

    test::ScriptedFileDialogs gui;
    gui.folder = u"/watch"_s;
    gui.files = QList<FileDialogs::ChosenFile>{{u"/s/a.jpg"_s, u"a.jpg"_s}};
    relay.attach(&gui);
    EXPECT_EQ(syncWait(relay.pickFolder(u"Select Watch Folder"_s), 1s), u"/watch"_s);
    EXPECT_EQ(syncWait(relay.pickFiles(u"Choose Photos"_s, photoExtensions), 1s), gui.files);
    // The attached dialogs see the titles in request order and the extension filter exactly as
    // passed.
    EXPECT_EQ(gui.titles, QStringList({u"Select Watch Folder"_s, u"Choose Photos"_s}));
    EXPECT_EQ(gui.askedExtensions, photoExtensions);

    // Detaching with nullptr returns the relay to answering nothing.
    relay.attach(nullptr);
    EXPECT_EQ(syncWait(relay.pickFolder(u"Select Watch Folder"_s), 1s), std::nullopt);
}

} // namespace
} // namespace zorvek
