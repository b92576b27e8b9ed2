/*
 * Table-driven checks of the dashboard's pure rules: tab labels from album and section names, the
 * view mode from its text, and the status dot from the watching flag and upload tasks. The last
 * test checks how TabListModel turns one snapshot after another into row-level model signals. It
 * runs QAbstractItemModelTester in fatal mode next to signal spies, so every apply() must also
 * keep Qt's item-model rules.
 */
#include "features/dashboard/presentation/tab_label.h"
#include "features/dashboard/presentation/tab_list_model.h"
#include "features/workspace/data/models/tab_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using Dot = TabListModel::Dot;

TEST(DashboardTables, TabLabels) {
    struct Case {
        std::optional<QString> album;
        std::optional<QString> section;
        QString label;
    };
    // Album and section are joined with " - " only when both are non-empty. An absent or empty
    // album gives "New tab", and an absent or empty section leaves the album name alone.
    const Case cases[] = {
        {u"Wedding"_s, u"Ceremony"_s, u"Wedding - Ceremony"_s},
        {u"Wedding"_s, std::nullopt, u"Wedding"_s},
        {u"Wedding"_s, u""_s, u"Wedding"_s},
        {std::nullopt, u"Ceremony"_s, u"New tab"_s},
        {u""_s, u"Ceremony"_s, u"New tab"_s},
        {std::nullopt, std::nullopt, u"New tab"_s},
    };
    for (const Case& c : cases) {
        TabModel tab{.tabId = u"t"_s, .albumName = c.album, .sectionName = c.section};
        EXPECT_EQ(tabLabel(tab), c.label) << c.label.toStdString();
    }
}

TEST(DashboardTables, ViewModeIsGridOnlyForTheExactText) {
    // Only the exact lowercase "grid" gives grid; different case, a trailing space, empty or
    // unknown text all give list.
    const std::pair<QString, ViewMode> cases[] = {
        {u"grid"_s, ViewMode::grid}, {u"list"_s, ViewMode::list},  {u""_s, ViewMode::list},
        {u"Grid"_s, ViewMode::list}, {u"grid "_s, ViewMode::list}, {u"tiles"_s, ViewMode::list},
    };
    for (const auto& [text, mode] : cases) {
        TabModel tab{.tabId = u"t"_s, .viewMode = text};
        EXPECT_EQ(tab.mode(), mode) << text.toStdString();
    }
}

TEST(DashboardTables, DotFromWatchingAndTasks) {
    const auto task = [](UploadStatus status) {
        return UploadTask{.id = u"id"_s, .file = {.path = u"/p"_s}, .status = status};
    };
    using S = UploadStatus;
    struct Case {
        bool watching;
        QList<UploadTask> tasks;
        Dot dot;
        const char* why;
    };
    // When not watching, the dot is None whatever the tasks. Otherwise a failure gives Error even
    // beside uploads, an upload gives Uploading, and pending or done tasks alone give Idle.
    const Case cases[] = {
        {false, {task(S::failed), task(S::uploading)}, Dot::None, "not watching: no dot at all"},
        {true, {}, Dot::Idle, "watching without tasks"},
        {true, {task(S::pending), task(S::pending)}, Dot::Idle, "waiting is not uploading"},
        {true, {task(S::done), task(S::uploading)}, Dot::Uploading, "one upload runs"},
        {true,
         {task(S::uploading), task(S::failed), task(S::uploading)},
         Dot::Error,
         "a failure wins over uploads"},
        {true, {task(S::done)}, Dot::Idle, "all done"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TabListModel::computeDot(c.watching, c.tasks), c.dot) << c.why;
}

// Every snapshot reaches the view as row inserts, removes, moves and role-limited changes;
// never as a reset.
TEST(DashboardTables, TabRowsUpdateByRowsNeverByReset) {
    TabListModel model;
    // Fatal mode aborts the test on any breach of the model rules during apply().
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto row = [](const char* id, const char* label, Dot dot = Dot::None,
                        bool active = false) {
        return TabListModel::Row{QString::fromLatin1(id), QString::fromLatin1(label), dot, active};
    };

    // Both rows are new, so two rowsInserted signals fire.
    model.apply({row("a", "New tab", Dot::None, true), row("b", "New tab")});
    EXPECT_EQ(inserted.size(), 2);

    // A dot and a label change: two dataChanged limited to their role, nothing else.
    model.apply({row("a", "New tab", Dot::Uploading, true), row("b", "Wedding")});
    // The changes arrive in row order: row a's dot first, then row b's label, each naming only its
    // own role.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{TabListModel::DotRole});
    EXPECT_EQ(changed[1][2].value<QList<int>>(), QList<int>{TabListModel::LabelRole});
    EXPECT_EQ(inserted.size(), 2);

    // The same snapshot again changes nothing.
    model.apply(model.rows());
    // rows() returns the current snapshot, and applying it again emits nothing.
    EXPECT_EQ(changed.size(), 2);

    // A tab added at the end, the first closed, the active flag moving to the new one.
    model.apply({row("b", "Wedding"), row("c", "New tab", Dot::None, true)});
    // Row a is removed once and c inserted once. b was already inactive, so the active flag moving
    // to c needs no dataChanged for b.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 3);
    EXPECT_EQ(model.rows(), (QList<TabListModel::Row>{row("b", "Wedding"),
                                                      row("c", "New tab", Dot::None, true)}));

    // Reordered: one move.
    model.apply({row("c", "New tab", Dot::None, true), row("b", "Wedding")});
    // Swapping the two rows is reported as a single rowsMoved, not as a remove plus an insert.
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(model.data(model.index(0), TabListModel::TabIdRole).toString(), u"c"_s);
    EXPECT_EQ(model.data(model.index(1), TabListModel::LabelRole).toString(), u"Wedding"_s);
    // No apply above ever reset the model.
    EXPECT_EQ(resets.size(), 0);
}

} // namespace
} // namespace zorvek
