/*
 * Keeps the tour's state and sends every change through setState, which emits stateChanged only
 * when the value really differs. finish both closes the tour and writes the seen flag, which
 * startIfFirstRun reads afresh on each call.
 */
#include "features/onboarding/controller/onboarding_controller.h"

#include "core/logging/log.h"
#include "core/platform/preferences_store.h"

namespace zorvek {

OnboardingController::OnboardingController(PreferencesStore& preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences) {}

void OnboardingController::startIfFirstRun() {
    // A flag the store does not have counts as not seen.
    if (m_state.active || m_preferences.getBool(seenKey).value_or(false))
        return;
    setState(m_state.copyWith({.active = true, .stepIndex = 0}));
}

void OnboardingController::next(int stepCount) {
    if (!m_state.active)
        return;
    // With stepCount 3, step 1 moves to 2 and step 2 finishes; a stepCount of 1 or less finishes
    // at once from step 0.
    if (m_state.stepIndex < stepCount - 1)
        setState(m_state.copyWith({.stepIndex = m_state.stepIndex + 1}));
    else
        finish();
}

void OnboardingController::previous() {
    if (!m_state.active || m_state.stepIndex == 0)
        return;
    setState(m_state.copyWith({.stepIndex = m_state.stepIndex - 1}));
}

void OnboardingController::finish() {
    // Not guarded by `active`, so finishing an inactive tour still writes the flag.
    setState(m_state.copyWith({.active = false}));
    persistSeen();
}

void OnboardingController::setState(OnboardingState next) {
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

// The store keeps a change only once it is on disk; a refusal leaves the flag unset.
void OnboardingController::persistSeen() {
    if (!m_preferences.setBool(seenKey, true))
        consoleLine(QStringLiteral("[OnboardingController] persist failed: the preferences file "
                                   "could not be written"));
}

} // namespace zorvek
