#pragma once

#include "features/auth/data/auth_user.h"

#include <optional>

namespace zorvek {

class DataProtection;
class PreferencesStore;

// Sign-in and the stored session. The session part works on the preferences store alone and
// never calls the network; the sign-in calls (email and password, token refresh, password reset,
// browser sign-in) join this class with the HTTP client they need.
//
// Failures throw SessionStoreError with a sentence meant for the login screen. UI thread only,
// like the store.
class AuthRepository {
public:
    AuthRepository(PreferencesStore& preferences, DataProtection& protection);

    AuthRepository(const AuthRepository&) = delete;
    AuthRepository& operator=(const AuthRepository&) = delete;

    // Writes the whole record; returns once every key is written.
    void persistSession(const AuthUser& user);
    // The stored record as it is (an expired token included: it is refreshed before the next
    // gateway call), or nothing when no complete session is stored.
    std::optional<AuthUser> restoreSession();
    // Wipes the whole preferences store, not only the session: whatever else was kept for this
    // account (the guided tour's flag among it) goes with the sign-out.
    void clearSession();

private:
    PreferencesStore& m_preferences;
    DataProtection& m_protection;
};

} // namespace zorvek
