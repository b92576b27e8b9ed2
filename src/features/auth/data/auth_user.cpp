#include "features/auth/data/auth_user.h"

#include "core/platform/data_protection.h"
#include "core/platform/data_protection_error.h"
#include "core/platform/preferences_store.h"
#include "features/auth/data/session_keys.h"
#include "features/auth/data/session_store_error.h"

#include <string>

namespace zorvek {

namespace {

void write(bool written, QLatin1StringView key) {
    if (!written) {
        throw SessionStoreError("The sign-in could not be saved: writing " +
                                key.toString().toStdString() + " to the preferences failed.");
    }
}

QString protectedToken(DataProtection& protection, const QString& token) {
    try {
        return QString::fromLatin1(protection.protect(token.toUtf8()));
    } catch (const DataProtectionError& error) {
        throw SessionStoreError(std::string("The sign-in could not be saved: ") + error.what());
    }
}

// A clear value is what an older version wrote; it is used as it is and protected at the next
// write. A protected one that does not open is an error rather than "no session": the file
// stays as it is, and the user learns why signing in again is needed. A keyring this process
// cannot reach at all is told apart (KeyringUnreachableError passes through): signing in again
// is not what helps there.
QString readToken(const QString& stored, DataProtection& protection) {
    const QByteArray bytes = stored.toUtf8();
    if (!DataProtection::isProtected(bytes))
        return stored;
    const std::optional<QByteArray> plain = protection.unprotect(bytes);
    if (!plain) {
        throw SessionStoreError(
            "The saved sign-in could not be unlocked on this computer. Please sign in again.");
    }
    return QString::fromUtf8(*plain);
}

// What a replaced protected value refers to outside the preferences (a keyring entry) goes with it.
void discardReplaced(DataProtection& protection, const std::optional<QString>& replaced,
                     const QString& current) {
    if (replaced && *replaced != current && DataProtection::isProtected(replaced->toUtf8()))
        protection.discard(replaced->toUtf8());
}

} // namespace

bool AuthUser::isExpiringSoon(const QDateTime& now) const {
    return now > expiresAt.addSecs(-expiryMargin.count());
}

void AuthUser::persist(PreferencesStore& store, DataProtection& protection) const {
    const std::optional<QString> replacedIdToken = store.getString(sessionKeys::idToken);
    const std::optional<QString> replacedRefreshToken = store.getString(sessionKeys::refreshToken);
    // Both tokens are sealed before the first write, so a protection failure leaves the stored
    // session as it was.
    const QString sealedIdToken = protectedToken(protection, idToken);
    QString sealedRefreshToken;
    try {
        sealedRefreshToken = protectedToken(protection, refreshToken);
    } catch (...) {
        protection.discard(sealedIdToken.toUtf8());
        throw;
    }
    try {
        writeRecord(store, sealedIdToken, sealedRefreshToken);
    } catch (...) {
        // Whatever the keyring keeps for the values that did not make it into the preferences
        // would never be found again.
        if (store.getString(sessionKeys::idToken) != sealedIdToken)
            protection.discard(sealedIdToken.toUtf8());
        if (store.getString(sessionKeys::refreshToken) != sealedRefreshToken)
            protection.discard(sealedRefreshToken.toUtf8());
        throw;
    }
    discardReplaced(protection, replacedIdToken, sealedIdToken);
    discardReplaced(protection, replacedRefreshToken, sealedRefreshToken);
}

void AuthUser::writeRecord(PreferencesStore& store, const QString& sealedIdToken,
                           const QString& sealedRefreshToken) const {
    write(store.setString(sessionKeys::idToken, sealedIdToken), sessionKeys::idToken);
    write(store.setString(sessionKeys::refreshToken, sealedRefreshToken),
          sessionKeys::refreshToken);
    write(store.setString(sessionKeys::uid, uid), sessionKeys::uid);
    write(store.setString(sessionKeys::email, email), sessionKeys::email);
    write(store.setString(sessionKeys::provider, provider), sessionKeys::provider);
    write(store.setInt(sessionKeys::expiresAt, expiresAt.toMSecsSinceEpoch()),
          sessionKeys::expiresAt);
    if (displayName)
        write(store.setString(sessionKeys::displayName, *displayName), sessionKeys::displayName);
    else
        write(store.remove(sessionKeys::displayName), sessionKeys::displayName);
}

void AuthUser::discardTokens(const PreferencesStore& store, DataProtection& protection) {
    for (const QLatin1StringView key : {sessionKeys::idToken, sessionKeys::refreshToken}) {
        const std::optional<QString> stored = store.getString(key);
        if (stored && DataProtection::isProtected(stored->toUtf8()))
            protection.discard(stored->toUtf8());
    }
}

std::optional<AuthUser> AuthUser::fromPrefs(const PreferencesStore& store,
                                            DataProtection& protection) {
    const std::optional<QString> idToken = store.getString(sessionKeys::idToken);
    const std::optional<QString> refreshToken = store.getString(sessionKeys::refreshToken);
    const std::optional<QString> uid = store.getString(sessionKeys::uid);
    const std::optional<QString> email = store.getString(sessionKeys::email);
    const std::optional<qint64> expiresAt = store.getInt(sessionKeys::expiresAt);
    if (!idToken || !refreshToken || !uid || !email || !expiresAt)
        return std::nullopt;
    return AuthUser{
        .uid = *uid,
        .email = *email,
        .displayName = store.getString(sessionKeys::displayName),
        .provider =
            store.getString(sessionKeys::provider).value_or(QString(sessionKeys::defaultProvider)),
        .idToken = readToken(*idToken, protection),
        .refreshToken = readToken(*refreshToken, protection),
        .expiresAt = QDateTime::fromMSecsSinceEpoch(*expiresAt),
    };
}

} // namespace zorvek
