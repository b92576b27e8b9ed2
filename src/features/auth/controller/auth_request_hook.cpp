#include "features/auth/controller/auth_request_hook.h"

#include "core/logging/log.h"
#include "features/auth/controller/auth_controller.h"
#include "features/auth/data/auth_repository.h"

#include <exception>
#include <optional>

namespace zorvek {

Task<void> authorizeRequest(AuthController& controller, AuthRepository& repository, Clock clock,
                            HttpRequest& request) {
    std::optional<AuthUser> user = controller.currentUser();
    if (!user)
        co_return;
    if (user->isExpiringSoon(clock())) {
        try {
            const AuthUser refreshed = co_await repository.refresh(*user);
            user = refreshed;
            repository.persistSession(refreshed);
            controller.updateUser(refreshed);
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
