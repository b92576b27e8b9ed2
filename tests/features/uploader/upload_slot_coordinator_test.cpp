#include "features/uploader/controller/upload_slot_coordinator.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// Tabs whose grant callbacks only write down who was granted; the test releases by hand, as the
// end of an upload would.
class SlotTest : public ::testing::Test {
protected:
    void add(const QString& tab) {
        coordinator.registerTab(tab, [this, tab] { grants.append(tab); });
    }
    // The grants made by `action`, joined ("ABCABC").
    template <typename F>
    QString grantsOf(F action) {
        grants.clear();
        action();
        return grants.join(QString());
    }

    UploadSlotCoordinator coordinator;
    QStringList grants;
};

TEST_F(SlotTest, OneTabGetsSixAtOnceThenOnePerReleaseUntilItsDemandIsMet) {
    add(u"A"_s);
    EXPECT_EQ(grantsOf([&] { coordinator.updateDemand(u"A"_s, 20); }), u"AAAAAA"_s);
    EXPECT_EQ(coordinator.demand(u"A"_s), 14);
    for (int i = 0; i < 14; ++i)
        ASSERT_EQ(grantsOf([&] { coordinator.release(u"A"_s); }), u"A"_s) << i;
    EXPECT_EQ(coordinator.demand(u"A"_s), 0);
    EXPECT_EQ(coordinator.activeCount(u"A"_s), 6);
    for (int i = 6; i > 0; --i)
        EXPECT_EQ(grantsOf([&] { coordinator.release(u"A"_s); }), QString());
    EXPECT_EQ(coordinator.activeTotal(), 0);
    // A registered tab keeps its entry at 0; extra releases never go below it.
    coordinator.release(u"A"_s);
    EXPECT_TRUE(coordinator.hasActiveEntry(u"A"_s));
    EXPECT_EQ(coordinator.activeCount(u"A"_s), 0);
}

TEST_F(SlotTest, ATabThatStartsWaitingGetsFreedSlotsUpToItsShareThenTheyTakeTurns) {
    add(u"A"_s);
    add(u"B"_s);
    EXPECT_EQ(grantsOf([&] { coordinator.updateDemand(u"A"_s, 100); }), u"AAAAAA"_s);
    EXPECT_EQ(grantsOf([&] { coordinator.updateDemand(u"B"_s, 4); }), QString());

    // {who releases, who gets the freed slot}: B climbs to its share of 3, then whoever is
    // below 3 gets it, and once B's demand is met A is the only one waiting (share 6).
    const struct {
        const char* releasing;
        const char* granted;
    } steps[] = {{"A", "B"}, {"A", "B"}, {"A", "B"}, {"A", "A"},
                 {"B", "B"}, {"B", "A"}, {"B", "A"}};
    for (const auto& step : steps) {
        EXPECT_EQ(grantsOf([&] { coordinator.release(QString::fromLatin1(step.releasing)); }),
                  QString::fromLatin1(step.granted))
            << step.releasing << " released";
    }
    EXPECT_EQ(coordinator.activeCount(u"A"_s), 5);
    EXPECT_EQ(coordinator.activeCount(u"B"_s), 1);
    EXPECT_EQ(coordinator.demand(u"B"_s), 0);
}

TEST_F(SlotTest, FreedSlotsGoRoundTheWaitingTabsUnderTheirFairShare) {
    // The share is 6 divided by the number of waiting tabs, rounded up.
    const struct {
        int tabs;
        const char* grants;
    } cases[] = {{2, "ABABAB"}, {3, "ABCABC"}, {4, "ABCDAB"}, {5, "ABCDEA"}, {7, "ABCDEF"}};
    for (const auto& c : cases) {
        UploadSlotCoordinator fresh;
        QStringList seen;
        fresh.registerTab(u"Z"_s, [] {});
        fresh.updateDemand(u"Z"_s, 6);
        fresh.unregisterTab(u"Z"_s);
        for (int i = 0; i < c.tabs; ++i) {
            const QString tab(QChar(u'A' + i));
            fresh.registerTab(tab, [&seen, tab] { seen.append(tab); });
            fresh.updateDemand(tab, 10);
        }
        for (int i = 0; i < 6; ++i)
            fresh.release(u"Z"_s);
        EXPECT_EQ(seen.join(QString()), QString::fromLatin1(c.grants)) << c.tabs << " tabs";
        EXPECT_FALSE(fresh.hasActiveEntry(u"Z"_s));
        // Every slot is in use again, and nobody is above the share.
        EXPECT_EQ(fresh.activeTotal(), 6);
    }
}

TEST_F(SlotTest, DemandOfATabThatIsNotRegisteredChangesNothing) {
    add(u"A"_s);
    coordinator.unregisterTab(u"A"_s);
    for (const QString& tab : {u"ghost"_s, u"A"_s}) {
        EXPECT_EQ(grantsOf([&] { coordinator.updateDemand(tab, 5); }), QString())
            << tab.toStdString();
        EXPECT_EQ(coordinator.demand(tab), std::nullopt);
        EXPECT_FALSE(coordinator.hasActiveEntry(tab));
    }
    EXPECT_TRUE(coordinator.rotation().isEmpty());
}

TEST_F(SlotTest, UnregisteredTabsSlotsCountUntilReleasedAndReRegisteringKeepsThem) {
    add(u"A"_s);
    add(u"B"_s);
    coordinator.updateDemand(u"A"_s, 2);
    coordinator.unregisterTab(u"A"_s);
    EXPECT_EQ(coordinator.activeCount(u"A"_s), 2);
    EXPECT_EQ(coordinator.rotation(), QStringList{u"B"_s});

    // B may take only what A's two running uploads leave.
    EXPECT_EQ(grantsOf([&] { coordinator.updateDemand(u"B"_s, 10); }), u"BBBB"_s);
    EXPECT_EQ(grantsOf([&] { coordinator.release(u"A"_s); }), u"B"_s);
    EXPECT_TRUE(coordinator.hasActiveEntry(u"A"_s));
    EXPECT_EQ(grantsOf([&] { coordinator.release(u"A"_s); }), u"B"_s);
    EXPECT_FALSE(coordinator.hasActiveEntry(u"A"_s));

    // Registering again (a new controller for the tab) puts it last, with a fresh demand.
    add(u"C"_s);
    add(u"A"_s);
    EXPECT_EQ(coordinator.rotation(), (QStringList{u"B"_s, u"C"_s, u"A"_s}));
    EXPECT_EQ(coordinator.demand(u"A"_s), 0);
    // Re-registering a tab that still holds coordinator keeps its count.
    coordinator.updateDemand(u"B"_s, 0);
    coordinator.release(u"B"_s);
    EXPECT_EQ(grantsOf([&] { coordinator.updateDemand(u"A"_s, 1); }), u"A"_s);
    add(u"A"_s);
    EXPECT_EQ(coordinator.activeCount(u"A"_s), 1);
    EXPECT_EQ(coordinator.activeTotal(), 6);
}

TEST_F(SlotTest, UnregisteringATabBeforeTheCursorKeepsTheNextTabNext) {
    add(u"A"_s);
    add(u"B"_s);
    add(u"C"_s);
    coordinator.updateDemand(u"A"_s, 6);
    coordinator.updateDemand(u"B"_s, 5);
    coordinator.updateDemand(u"C"_s, 5);
    EXPECT_EQ(grantsOf([&] { coordinator.release(u"A"_s); }), u"B"_s);
    // C is next; A sat before the cursor.
    coordinator.unregisterTab(u"A"_s);
    EXPECT_EQ(coordinator.rotation().at(coordinator.cursor()), u"C"_s);
    EXPECT_EQ(grantsOf([&] { coordinator.release(u"A"_s); }), u"C"_s);
    EXPECT_EQ(grantsOf([&] { coordinator.release(u"A"_s); }), u"B"_s);

    // Removing the tab at the cursor leaves the cursor on the tab that followed it.
    add(u"D"_s);
    coordinator.updateDemand(u"D"_s, 5);
    ASSERT_EQ(coordinator.rotation(), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
    ASSERT_EQ(coordinator.rotation().at(coordinator.cursor()), u"C"_s);
    coordinator.unregisterTab(u"C"_s);
    EXPECT_EQ(coordinator.rotation().at(coordinator.cursor()), u"D"_s);
}

TEST_F(SlotTest, AGrantThatReleasesAtOnceRunsANestedDispatch) {
    add(u"B"_s);
    // A has nothing to upload whenever it is granted: it gives the slot straight back.
    coordinator.registerTab(u"A"_s, [this] {
        grants.append(u"A"_s);
        coordinator.release(u"A"_s);
    });
    EXPECT_EQ(grantsOf([&] { coordinator.updateDemand(u"B"_s, 10); }), u"BBBBBB"_s);
    coordinator.updateDemand(u"A"_s, 3);
    EXPECT_EQ(grantsOf([&] { coordinator.release(u"B"_s); }), u"AAAB"_s);
    EXPECT_EQ(coordinator.activeCount(u"A"_s), 0);
    EXPECT_EQ(coordinator.demand(u"A"_s), 0);
    EXPECT_EQ(coordinator.activeCount(u"B"_s), 6);
    EXPECT_EQ(coordinator.demand(u"B"_s), 3);
}

TEST_F(SlotTest, ACallbackThatThrowsStopsTheDispatchWithTheGrantCounted) {
    coordinator.registerTab(u"A"_s, [] { throw std::runtime_error("grant refused"); });
    EXPECT_THROW(coordinator.updateDemand(u"A"_s, 3), std::runtime_error);
    EXPECT_EQ(coordinator.activeCount(u"A"_s), 1);
    EXPECT_EQ(coordinator.demand(u"A"_s), 2);
}

} // namespace
} // namespace zorvek
