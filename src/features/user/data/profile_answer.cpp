/*
 * Turns a /user/single answer body into an optional profile. The body must be an object, and a
 * missing or null "data" yields nothing; anything else is parsed by UserModel::fromJson. Each
 * outcome is logged under "UserRepository", and a parse failure is logged with its document and
 * rethrown unchanged.
 */
#include "features/user/data/profile_answer.h"

#include "core/logging/log.h"
#include "core/network/json_fields.h"
#include "core/network/log_json.h"

#include <exception>

namespace zorvek {

namespace {

const Log& userLog() {
    static const Log log(u"UserRepository");
    return log;
}

} // namespace

std::optional<UserModel> readProfileAnswer(const nlohmann::json& body) {
    jsonFields::expectObject(body, "the answer");
    const nlohmann::json* found = jsonFields::find(body, "data");
    // An absent "data" becomes JSON null, so it takes the same no-profile path as an explicit
    // null.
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

} // namespace zorvek
