/*
 * Tests TabJobQueue, which takes jobs round-robin across tab keys, one job per tab per turn, with
 * each tab's jobs in push order. A tab whose jobs run out leaves the rotation, and when it is
 * pushed again it joins at the end. removeTab returns that tab's pending jobs and keeps the
 * current position for every other tab.
 */
#include "core/async/tab_job_queue.h"
#include "support/qt_printers.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// Takes jobs until takeNext returns nullopt, recording their order.
QStringList drain(TabJobQueue<QString>& queue) {
    QStringList taken;
    while (std::optional<QString> job = queue.takeNext())
        taken.append(*job);
    return taken;
}

TEST(TabJobQueue, TakesOneJobPerTabInTurnAndEachTabsJobsInOrder) {
    TabJobQueue<QString> queue;
    EXPECT_EQ(queue.takeNext(), std::nullopt);
    // The tab key is the job's first letter, for example "a1" goes to tab "a".
    for (const char* job : {"a1", "a2", "a3", "b1", "c1", "c2"})
        queue.push(QString::fromLatin1(job, 1), QString::fromLatin1(job));
    // Rotation a, b, c: a1 b1 c1, then a2, b has run out, c2, and finally a3.
    EXPECT_EQ(drain(queue), QStringList({u"a1"_s, u"b1"_s, u"c1"_s, u"a2"_s, u"c2"_s, u"a3"_s}));
    EXPECT_TRUE(queue.empty());

    // A tab that comes back after its queue emptied joins at the end of the rotation.
    queue.push(u"b"_s, u"b1"_s);
    queue.push(u"b"_s, u"b2"_s);
    queue.push(u"a"_s, u"a1"_s);
    EXPECT_EQ(queue.takeNext(), u"b1"_s);
    // The rotation is b, a with the turn past b, so c joins after a and its job comes before b2.
    queue.push(u"c"_s, u"c1"_s);
    EXPECT_EQ(drain(queue), QStringList({u"a1"_s, u"c1"_s, u"b2"_s}));
}

TEST(TabJobQueue, RemovingATabKeepsEveryOtherTabsTurn) {
    struct Case {
        const char* removed;
        QStringList rest; // after a1 was taken, so b's turn is next
    };
    const Case cases[] = {
        {"a", {u"b1"_s, u"c1"_s, u"b2"_s, u"c2"_s}}, // before the cursor
        {"b", {u"c1"_s, u"a2"_s, u"c2"_s}},          // at the cursor
        {"c", {u"b1"_s, u"a2"_s, u"b2"_s}},          // after the cursor
        {"z", {u"b1"_s, u"c1"_s, u"a2"_s, u"b2"_s, u"c2"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        TabJobQueue<QString> queue;
        for (const char* job : {"a1", "a2", "b1", "b2", "c1", "c2"})
            queue.push(QString::fromLatin1(job, 1), QString::fromLatin1(job));
        ASSERT_EQ(queue.takeNext(), u"a1"_s);
        const std::vector<QString> removed = queue.removeTab(QString::fromLatin1(c.removed));
        // z is unknown and removes nothing; a has only a2 left after a1 was taken, and b and c
        // still have two jobs each.
        EXPECT_EQ(removed.size(), c.removed[0] == 'z' ? 0U : c.removed[0] == 'a' ? 1U : 2U);
        EXPECT_EQ(drain(queue), c.rest);
    }
}

} // namespace
} // namespace zorvek
