#pragma once

#include "features/onboarding/data/models/onboarding_state.h"

#include <QObject>
#include <QString>

namespace zorvek {

class PreferencesStore;

// Runs the first-run tour over the dashboard: whether it shows and at which step, and the flag in
// the preferences that keeps a completed tour from starting again. One for the application; the
// flag is read at every start request rather than cached, because sign-out clears the whole
// store and the tour is then due again. UI thread only.
class OnboardingController final : public QObject {
    Q_OBJECT

public:
    // The preference that marks the tour as completed.
    static inline const QString seenKey = QStringLiteral("onboarding_dashboard_seen_v1");

    explicit OnboardingController(PreferencesStore& preferences, QObject* parent = nullptr);

    const OnboardingState& state() const noexcept { return m_state; }

    // Starts at the first step unless the tour is showing or was completed.
    void startIfFirstRun();
    // The next of `stepCount` steps; on the last one the tour is finished.
    void next(int stepCount);
    // One step back; nothing on the first step or while the tour is not showing.
    void previous();
    // Closes the tour, then stores the flag. A flag that cannot be stored is reported on the
    // console and otherwise ignored: the tour is closed either way and comes back next run.
    void finish();

signals:
    void stateChanged();

private:
    void setState(OnboardingState next);
    void persistSeen();

    PreferencesStore& m_preferences;
    OnboardingState m_state;
};

} // namespace zorvek
