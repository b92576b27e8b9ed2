#include "features/user/data/user_repository.h"

#include "core/logging/log.h"
#include "core/network/api_service.h"
#include "core/network/json_fields.h"
#include "core/network/log_json.h"

#include <exception>
#include <optional>
#include <utility>

namespace zorvek {

namespace {

const Log& userLog() {
    static const Log log(u"UserRepository");
    return log;
}

// The profile of an answer, or nothing when its "data" is null (an unregistered account).
std::optional<UserModel> readProfile(const nlohmann::json& body) {
    jsonFields::expectObject(body, "the answer");
    const nlohmann::json* found = jsonFields::find(body, "data");
    const nlohmann::json data = found ? *found : nlohmann::json();
    // The profile's portfolio carries a password; the log never shows it.
    userLog().info(QStringLiteral("GET user/single → data: ") + jsonForLog(data, -1));
    if (data.is_null()) {
        userLog().info(
            QStringLiteral("user/single: data is null — treating as unregistered account"));
        return std::nullopt;
    }
    try {
        return UserModel::fromJson(data);
    } catch (const std::exception& error) {
        userLog().info(QStringLiteral("user/single: failed to parse UserModel from ") +
                       jsonForLog(data, -1) + QStringLiteral("\nerror: ") +
                       QString::fromUtf8(error.what()));
        throw;
    }
}

} // namespace

UserRepository::UserRepository(ApiService& api, ApiConstants constants)
    : m_api(api)
    , m_constants(std::move(constants)) {}

Task<ApiResponse<UserModel>> UserRepository::getUser() {
    auto reading = m_api.get<std::optional<UserModel>>(m_constants.userProfile(), readProfile);
    const ApiResponse<std::optional<UserModel>> response = co_await std::move(reading);
    ApiResponse<UserModel> result = response.withoutData<UserModel>();
    if (response.data)
        result.data = *response.data;
    co_return result;
}

} // namespace zorvek
