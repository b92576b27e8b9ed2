/*
 * The sentences the sign-in flows throw in AuthError and the login screen shows as they are.
 */
#pragma once

#include <QLatin1StringView>

namespace zorvek::authMessages {

// The sentences the sign-in flows show, one per cause.
inline constexpr QLatin1StringView invalidCredentials{"Invalid email or password."};
inline constexpr QLatin1StringView userDisabled{
    "This account has been disabled. Please contact support."};
inline constexpr QLatin1StringView invalidEmail{"Please enter a valid email address."};
inline constexpr QLatin1StringView tooManyAttempts{"Too many attempts. Please try again later."};
inline constexpr QLatin1StringView noConnection{
    "No internet connection. Please check your network."};
// This is the catch-all for transport, decoding and closed-controller failures.
inline constexpr QLatin1StringView somethingWentWrong{"Something went wrong. Please try again."};
// verifyRegistered chooses this one when the profile lookup succeeds without data or fails with
// "user not found".
inline constexpr QLatin1StringView notRegistered{
    "Failed to log in. This email is not registered yet."};

} // namespace zorvek::authMessages
