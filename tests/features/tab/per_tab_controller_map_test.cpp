/*
 * Tests PerTabControllerMap. It makes one controller per tab id through its factory, on first use,
 * and disposes a controller only once however often it is asked. The next use after disposal makes
 * a new controller. disposeAll and the map's own destruction dispose whatever it still holds, and
 * a factory that makes a controller for another tab is refused with logic_error, leaving nothing
 * stored.
 */
#include "features/tab/controller/per_tab_controller.h"
#include "features/tab/controller/per_tab_controller_map.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zorvek {
using namespace Qt::StringLiterals;
namespace {

// Counts its own clean-ups, as a real controller cancels its timers and subscriptions once.
class CountingController final : public PerTabController {
public:
    CountingController(QString tabId, int* made)
        : PerTabController(std::move(tabId)) {
        // made counts factory calls, so tests can tell a reused controller from a new one.
        ++*made;
    }
    int cleanUps = 0;

protected:
    void onDispose() override {
        EXPECT_TRUE(isDisposed()) << "the flag is set before the controller cleans up";
        ++cleanUps;
    }
};

class PerTabControllerMapTest : public ::testing::Test {
protected:
    int made = 0;
    // The factory passes the fixture's counter, so every controller the map makes is counted.
    PerTabControllerMap<CountingController> map{[this](const QString& tabId) {
        return std::make_shared<CountingController>(tabId, &made);
    }};
};

TEST_F(PerTabControllerMapTest, MakesOneControllerPerTabOnFirstUse) {
    EXPECT_EQ(map.find(u"t1"_s), nullptr);
    const auto first = map.get(u"t1"_s);
    EXPECT_EQ(map.get(u"t1"_s), first);
    EXPECT_NE(map.get(u"t2"_s), first);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(first->tabId(), u"t1"_s);
}

TEST_F(PerTabControllerMapTest, DisposeEndsTheControllerOnceAndTheNextUseMakesANewOne) {
    const auto old = map.get(u"t1"_s);
    const auto other = map.get(u"t2"_s);
    // The lifetime flag is taken before disposal so that it can still be checked afterwards.
    const auto flag = old->lifetime();
    QSignalSpy disposed(old.get(), &PerTabController::disposed);
    map.dispose(u"t1"_s);
    // Two disposals through the map and one directly must still give one clean-up and one disposed
    // signal.
    map.dispose(u"t1"_s);
    old->dispose();
    EXPECT_TRUE(flag->disposed());
    EXPECT_EQ(old->cleanUps, 1);
    EXPECT_EQ(disposed.count(), 1);
    EXPECT_FALSE(other->isDisposed());

    const auto fresh = map.get(u"t1"_s);
    EXPECT_NE(fresh, old);
    EXPECT_FALSE(fresh->isDisposed());

    map.disposeAll();
    EXPECT_TRUE(fresh->isDisposed());
    EXPECT_TRUE(other->isDisposed());
    EXPECT_EQ(map.size(), 0);
}

TEST_F(PerTabControllerMapTest, TheMapDisposesWhatItStillHoldsWhenItGoes) {
    std::shared_ptr<CountingController> kept;
    {
        PerTabControllerMap<CountingController> scoped{[this](const QString& tabId) {
            return std::make_shared<CountingController>(tabId, &made);
        }};
        // kept keeps the controller alive past the map, yet the map disposes it when the map goes.
        kept = scoped.get(u"t1"_s);
    }
    EXPECT_TRUE(kept->isDisposed());
}

TEST(PerTabControllerMapFactoryTest, AFactoryThatMakesTheWrongTabIsRefused) {
    PerTabControllerMap<PerTabController> map{
        [](const QString&) { return std::make_shared<PerTabController>(u"other"_s); }};
    EXPECT_THROW(map.get(u"t1"_s), std::logic_error);
    // The refused controller is not stored, so the map stays empty.
    EXPECT_EQ(map.size(), 0);
}

} // namespace
} // namespace zorvek
