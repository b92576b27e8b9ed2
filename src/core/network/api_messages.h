#pragma once

#include <QLatin1StringView>

namespace zorvek::apiMessages {

// The client's own sentences for failed gateway calls, shown to the user as they are.
inline constexpr QLatin1StringView clientError{"Something went wrong. Please try again."};
inline constexpr QLatin1StringView networkError{
    "Unable to reach the server. Check your internet connection."};
// A failing status whose body names no message.
inline constexpr QLatin1StringView requestFailed{"Request failed"};

} // namespace zorvek::apiMessages
