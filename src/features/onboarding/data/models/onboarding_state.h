#pragma once

#include <optional>

namespace zorvek {

// Whether the guided tour is showing and at which step (from 0). An immutable value; the initial
// state is inactive at step 0.
struct OnboardingState {
    struct Changes {
        std::optional<bool> active;
        std::optional<int> stepIndex;
    };

    bool active = false;
    int stepIndex = 0;

    OnboardingState copyWith(Changes changes) const {
        return OnboardingState{.active = changes.active.value_or(active),
                               .stepIndex = changes.stepIndex.value_or(stepIndex)};
    }

    bool operator==(const OnboardingState&) const = default;
};

} // namespace zorvek
