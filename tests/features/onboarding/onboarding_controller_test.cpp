/*
 * Tests the onboarding tour controller. Its state is an active flag plus a step index, moved by
 * startIfFirstRun, next(stepCount), previous and finish. A boolean under seenKey in the
 * preferences store records a finished tour and stops later starts. Most tests use an in-memory
 * store. One uses a store whose writes fail, to show that the tour still closes and stays due.
 */
#include "core/platform/memory_preferences_store.h"
#include "features/onboarding/controller/onboarding_controller.h"
#include "support/log_recorder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// With four steps, the valid indices run from 0 to 3, and next on index 3 closes the tour.
constexpr int stepCount = 4;

// A store whose disk refuses every write.
class ReadOnlyPreferences final : public PreferencesStore {
protected:
    bool persist(const Values&) override { return false; }
};

// Builds the expected state for a comparison; active defaults to true.
OnboardingState at(int step, bool active = true) {
    return {.active = active, .stepIndex = step};
}

TEST(OnboardingControllerTest, WalksForwardAndBackAndFinishesOnTheLastStep) {
    MemoryPreferencesStore preferences;
    OnboardingController tour(preferences);
    EXPECT_EQ(tour.state(), at(0, false)) << "not started";

    // Before the tour starts, next and previous leave the state untouched.
    tour.next(stepCount);
    tour.previous();
    EXPECT_EQ(tour.state(), at(0, false)) << "neither moves a tour that is not showing";

    tour.startIfFirstRun();
    EXPECT_EQ(tour.state(), at(0));
    // The spy is created after the start, so it counts only the changes that follow it.
    QSignalSpy changes(&tour, &OnboardingController::stateChanged);
    tour.previous();
    EXPECT_EQ(tour.state(), at(0)) << "no step before the first";
    EXPECT_EQ(changes.size(), 0);

    tour.next(stepCount);
    tour.next(stepCount);
    EXPECT_EQ(tour.state(), at(2));
    tour.previous();
    EXPECT_EQ(tour.state(), at(1));
    tour.next(stepCount);
    tour.next(stepCount);
    EXPECT_EQ(tour.state(), at(3));
    tour.startIfFirstRun();
    EXPECT_EQ(tour.state(), at(3)) << "a running tour is not restarted";
    // The flag is not written while the tour runs; only closing it stores the flag.
    EXPECT_FALSE(preferences.contains(OnboardingController::seenKey));

    // Next on the last of four steps keeps index 3, clears active and stores seenKey as true.
    tour.next(stepCount);
    EXPECT_EQ(tour.state(), at(3, false)) << "closed on the last step, which it keeps";
    EXPECT_EQ(preferences.getBool(OnboardingController::seenKey), true);
}

TEST(OnboardingControllerTest, TheStoredFlagDecidesWhetherItStarts) {
    // Each case names a stored value under seenKey, or none, and whether startIfFirstRun should
    // start the tour.
    struct Case {
        const char* name;
        std::optional<PreferenceValue> flag;
        bool starts;
    };
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"false", PreferenceValue(false), true},
        {"true", PreferenceValue(true), false},
        // Some other program's value under our key is not a completed tour.
        {"a text", PreferenceValue(u"true"_s), true},
    };
    for (const Case& c : cases) {
        MemoryPreferencesStore preferences;
        // A flag is stored only for cases that have one, so the "absent" case leaves the key
        // unset.
        if (c.flag)
            preferences.setValue(OnboardingController::seenKey, *c.flag);
        OnboardingController tour(preferences);
        tour.startIfFirstRun();
        EXPECT_EQ(tour.state().active, c.starts) << c.name;
    }
}

// Finishing stores the flag and blocks a second start. Clearing the store removes the flag, so the
// tour starts again from step 0.
TEST(OnboardingControllerTest, AFinishedTourStartsAgainOnceThePreferencesAreCleared) {
    MemoryPreferencesStore preferences;
    OnboardingController tour(preferences);
    tour.startIfFirstRun();
    tour.finish();
    tour.startIfFirstRun();
    EXPECT_FALSE(tour.state().active);

    preferences.clear(); // what sign-out does
    tour.startIfFirstRun();
    EXPECT_EQ(tour.state(), at(0));
}

// Persisting fails, yet finish still deactivates the tour. The failure is logged under the
// zorvek.console category.
TEST(OnboardingControllerTest, AFlagThatCannotBeStoredIsReportedAndTheTourStillCloses) {
    ReadOnlyPreferences preferences;
    OnboardingController tour(preferences);
    // The recorder is created before finish, so it captures the message finish logs.
    test::LogRecorder log;
    tour.startIfFirstRun();
    tour.finish();
    EXPECT_FALSE(tour.state().active);
    EXPECT_EQ(log.messages(u"zorvek.console"_s),
              QStringList{u"[OnboardingController] persist failed: the preferences file could "
                          u"not be written"_s});

    // The flag was never stored, so a new start finds the tour due again.
    tour.startIfFirstRun();
    EXPECT_TRUE(tour.state().active) << "nothing was stored, so the tour is still due";
}

} // namespace
} // namespace zorvek
