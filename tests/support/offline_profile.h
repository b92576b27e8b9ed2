#pragma once

#include "core/constants/api_constants.h"
#include "core/network/api_service.h"
#include "core/network/http_client.h"
#include "features/user/controller/user_controller.h"
#include "features/user/data/user_repository.h"

namespace zorvek::test {

// The profile services AuthController needs, for tests that never reach the gateway: the
// gateway has no address, so a profile read fails at once (and changes nothing).
struct OfflineProfile {
    HttpClient client;
    ApiService api{client};
    UserRepository users{api, ApiConstants(QUrl(), QUrl())};
    UserController profile{users};
};

} // namespace zorvek::test
