#pragma once

#include "core/async/task.h"
#include "core/network/clock.h"
#include "core/network/http_request.h"

namespace zorvek {

class AuthController;
class AuthRepository;

// The gateway client's request hook: attaches the current user's credentials to `request`
// ("Authorization: Bearer <idToken>" and "FirebaseUID: <uid>"), first refreshing the ID token
// when it expires within five minutes by `clock`. A refreshed record is stored and handed to the
// controller, but only while the session it was made for is still the current one: a refresh
// that ends after sign-out, after another user signed in or after a newer record arrived is
// dropped, and the request goes out with the same user's newest record or, once that user is
// gone, without credentials. A failure anywhere in that is dropped, and the request goes out
// with the newest record there is. Without a current user the request goes out without either
// header. Never throws. Concurrent requests each refresh on their own.
Task<void> authorizeRequest(AuthController& controller, AuthRepository& repository, Clock clock,
                            HttpRequest& request);

} // namespace zorvek
