#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace zorvek {

class DataProtection;
class PreferencesStore;

// The signed-in session: who is signed in, how, and the tokens that authorise gateway calls. An
// immutable value; a token refresh makes a new one.
struct AuthUser {
    // The account id that scopes local data and goes out as the "FirebaseUID" header.
    QString uid;
    QString email;
    std::optional<QString> displayName;
    // "password", or the identity provider's id ("google.com", "apple.com").
    QString provider;
    QString idToken;
    QString refreshToken;
    // When idToken stops being valid, on the local clock.
    QDateTime expiresAt;

    // How long before expiresAt the token is already treated as expired, so that a call made
    // with it cannot run out mid-way.
    static constexpr std::chrono::seconds expiryMargin{300};

    // True once `now` is past expiresAt minus the margin (so also after expiry). Pass the clock's
    // time explicitly where the moment matters, as tests do.
    bool isExpiringSoon(const QDateTime& now = QDateTime::currentDateTime()) const;

    // Writes the record into `store`, one key after the other, the two tokens protected by
    // `protection`; what the replaced token values referred to (keyring entries) is discarded
    // once the new ones are written. Throws SessionStoreError at the first write that fails; the
    // keys written before it stay.
    void persist(PreferencesStore& store, DataProtection& protection) const;

    // Discards what the stored token values refer to outside the store (keyring entries), before
    // the store itself is cleared. Never throws.
    static void discardTokens(const PreferencesStore& store, DataProtection& protection);

    // The stored record, or nothing when any of the required keys is missing. A token kept in
    // the clear (by an older version) is taken as it is. Throws SessionStoreError when a
    // protected token cannot be unprotected (its key is gone or the value was tampered with).
    static std::optional<AuthUser> fromPrefs(const PreferencesStore& store,
                                             DataProtection& protection);

    bool operator==(const AuthUser&) const = default;

private:
    void writeRecord(PreferencesStore& store, const QString& sealedIdToken,
                     const QString& sealedRefreshToken) const;
};

} // namespace zorvek
