#include "features/auth/controller/auth_request_hook.h"

#include "core/logging/log.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/data/auth_repository.h"

#include <exception>
#include <optional>

namespace zorvek {

namespace {

// A refresh answers for the session it started from. It is kept only while that very record is
// still the current one: after a sign-out it would sign the old user back in, after another
// sign-in it would replace the new user, and after a newer refresh (or a new session of the same
// user) it is simply older. Returns the credentials the request goes out with: the refreshed
// ones, the same user's newer ones, or none once that user is gone.
std::optional<AuthUser> _applyRefresh(AuthController& controller, AuthRepository& repository,
                                      const AuthUser& before, const AuthUser& refreshed) {
    const std::optional<AuthUser> current = controller.currentUser();
    if (current == before) {
        repository.persistSession(refreshed);
        controller.updateUser(refreshed);
        return refreshed;
    }
    if (current && current->uid == before.uid)
        return current;
    consoleLine(QStringLiteral("[ApiService] token refresh dropped: the session it was for ended"));
    return std::nullopt;
}

} // namespace

Task<void> authorizeRequest(AuthController& controller, AuthRepository& repository, Clock clock,
                            HttpRequest& request) {
    std::optional<AuthUser> user = controller.currentUser();
    if (!user)
        co_return;
    if (user->isExpiringSoon(clock())) {
        try {
            const AuthUser refreshed = co_await repository.refresh(*user);
            user = _applyRefresh(controller, repository, *user, refreshed);
            if (!user)
                co_return;
        } catch (const std::exception& error) {
            // The call goes out with what there is; the gateway's refusal, if any, comes back
            // as its envelope.
            consoleLine(QStringLiteral("[ApiService] token refresh failed: ") +
                        QString::fromUtf8(error.what()));
        } catch (...) {
            consoleLine(QStringLiteral("[ApiService] token refresh failed"));
        }
    }
    request.setHeader("Authorization", "Bearer " + user->idToken.toUtf8());
    request.setHeader("FirebaseUID", user->uid.toUtf8());
}

} // namespace zorvek
