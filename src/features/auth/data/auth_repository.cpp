#include "features/auth/data/auth_repository.h"

#include "core/logging/log.h"
#include "core/platform/preferences_store.h"
#include "features/auth/data/session_store_error.h"

namespace zorvek {

AuthRepository::AuthRepository(PreferencesStore& preferences, DataProtection& protection)
    : m_preferences(preferences)
    , m_protection(protection) {}

void AuthRepository::persistSession(const AuthUser& user) {
    user.persist(m_preferences, m_protection);
    consoleLine(QStringLiteral("[AuthRepository.persistSession] Session saved for uid ") +
                user.uid);
}

std::optional<AuthUser> AuthRepository::restoreSession() {
    std::optional<AuthUser> user = AuthUser::fromPrefs(m_preferences, m_protection);
    consoleLine(user ? QStringLiteral("[AuthRepository.restoreSession] Restored session for uid ") +
                           user->uid
                     : QStringLiteral("[AuthRepository.restoreSession] No stored session"));
    return user;
}

void AuthRepository::clearSession() {
    if (!m_preferences.clear())
        throw SessionStoreError("The saved sign-in could not be removed from this computer.");
    consoleLine(QStringLiteral("[AuthRepository.clearSession] Preferences cleared"));
}

} // namespace zorvek
