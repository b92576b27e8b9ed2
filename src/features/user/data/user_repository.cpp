/*
 * Fetches the profile through ApiService, with readProfileAnswer as the body reader, and flattens
 * the optional result into an ApiResponse<UserModel>.
 */
#include "features/user/data/user_repository.h"

#include "core/network/api_service.h"
#include "features/user/data/profile_answer.h"

#include <optional>
#include <utility>

namespace zorvek {

UserRepository::UserRepository(ApiService& api, ApiConstants constants)
    : m_api(api)
    , m_constants(std::move(constants)) {}

Task<ApiResponse<UserModel>> UserRepository::getUser() {
    auto reading =
        m_api.get<std::optional<UserModel>>(m_constants.userProfile(), readProfileAnswer);
    const ApiResponse<std::optional<UserModel>> response = co_await std::move(reading);
    // The envelope is carried over without its data, which is set only when a profile was read.
    ApiResponse<UserModel> result = response.withoutData<UserModel>();
    if (response.data)
        result.data = *response.data;
    co_return result;
}

} // namespace zorvek
