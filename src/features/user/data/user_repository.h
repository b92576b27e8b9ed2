#pragma once

#include "core/async/task.h"
#include "core/constants/api_constants.h"
#include "core/network/api_response.h"
#include "features/user/models/user_model.h"

namespace zorvek {

class ApiService;

// The signed-in user's profile on the service's gateway.
class UserRepository {
public:
    UserRepository(ApiService& api, ApiConstants constants);

    // GET /user/single. A success whose "data" is null comes back as a success without data:
    // the service does not know the account. A profile that does not read makes the envelope a
    // client error. Never throws.
    Task<ApiResponse<UserModel>> getUser();

private:
    ApiService& m_api;
    ApiConstants m_constants;
};

} // namespace zorvek
