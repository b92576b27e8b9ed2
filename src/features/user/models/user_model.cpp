/*
 * Validates a full profile document and keeps only its profile photo address. UserModel::fromJson
 * checks the top-level members itself and hands each present nested document to a checker.
 * within() wraps every checker, so a JsonDecodeError gains the path of documents it happened in.
 * The checkers' results are discarded: they exist only to throw, and the first failing member
 * aborts the whole read.
 */
#include "features/user/models/user_model.h"

#include "core/network/json_decode_error.h"
#include "core/network/json_fields.h"
#include "features/user/models/log_model.h"
#include "features/user/models/resolution_option.h"
#include "features/user/models/upload_resolution.h"

#include <string>

namespace zorvek {

namespace {

using nlohmann::json;
namespace fields = jsonFields;

// Names the document a failure happened in, so the log says where the profile is wrong.
template <typename Check>
void within(const char* document, Check check) {
    // Nesting stacks prefixes outermost first: a failure of hi_res's "enabled" surfaces as
    // "default_photo_size: download_resolution: hi_res: " followed by the original message. Only
    // JsonDecodeError is rewrapped; other exceptions pass through untouched.
    try {
        check();
    } catch (const JsonDecodeError& error) {
        throw JsonDecodeError(std::string(document) + ": " + error.what());
    }
}

// Checks the keys in order and stops at the first missing or mistyped one; no value is kept.
void requireFlags(const json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        fields::requiredBool(object, key);
}

void requireTexts(const json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        fields::requiredString(object, key);
}

void checkResolutionOptions(const json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        ResolutionOption::fromJson(fields::requiredObject(object, key));
}

void checkUserProfile(const json& profile) {
    within("profile", [&] {
        requireTexts(profile, {"id", "name", "email", "phone", "bio", "website", "photo"});
        fields::requiredBool(profile, "is_default");
    });
}

void checkPortfolio(const json& portfolio) {
    within("portofolio", [&] {
        fields::requiredString(portfolio, "album_sort_order");
        fields::nullableString(portfolio, "profile_id");
        // A null "profile" skips the check, while a present one must pass it, and its errors carry
        // both the "portofolio: " and "profile: " prefixes.
        if (const json* profile = fields::nullableObject(portfolio, "profile"))
            checkUserProfile(*profile);
        within("profile_view_field_checklist", [&] {
            requireFlags(fields::requiredObject(portfolio, "profile_view_field_checklist"),
                         {"logo", "name", "bio", "email", "phone_number", "website"});
        });
        requireFlags(portfolio, {"show_profile", "use_password", "show_zorvek_branding",
                                 "publish_portofolio"});
        // The password is only checked to be text; it is neither kept nor logged here.
        requireTexts(portfolio, {"password", "seo_page_title", "seo_meta_description"});
    });
}

void checkDomain(const json& domain) {
    within("domain", [&] { requireTexts(domain, {"zorvek_public", "zorvek_private", "custom"}); });
}

void checkStoreInfo(const json& store) {
    within("store_info", [&] {
        requireFlags(store, {"is_active", "is_verified"});
        fields::requiredString(store, "currency");
    });
}

void checkFormBehaviour(const json& behaviour) {
    within("default_form_behaviour", [&] {
        fields::requiredString(behaviour, "appearance");
        fields::requiredInteger(behaviour, "appearance_after_seconds");
        fields::requiredBool(behaviour, "mandatory");
    });
}

void checkPhotoSize(const json& size) {
    within("default_photo_size", [&] {
        within("upload_resolution", [&] {
            // Reuses UploadResolution::fromJson, so all five choices, "original" included, must be
            // present objects.
            UploadResolution::fromJson(fields::requiredObject(size, "upload_resolution"));
        });
        within("download_resolution", [&] {
            const json& download = fields::requiredObject(size, "download_resolution");
            within("hi_res", [&] {
                const json& hiRes = fields::requiredObject(download, "hi_res");
                fields::requiredBool(hiRes, "enabled");
                // hi_res and web_size split the five sizes between them: original and large here,
                // medium, small and mini under web_size.
                checkResolutionOptions(hiRes, {"original", "large"});
            });
            within("web_size", [&] {
                const json& webSize = fields::requiredObject(download, "web_size");
                fields::requiredBool(webSize, "enabled");
                checkResolutionOptions(webSize, {"medium", "small", "mini"});
            });
        });
    });
}

} // namespace

UserModel UserModel::fromJson(const json& data) {
    fields::expectObject(data, "profile");
    fields::nullableString(data, "first_name");
    fields::nullableString(data, "last_name");
    // When "email_address" is present, it alone is checked and "email" is ignored; otherwise
    // "email" is checked in its place.
    if (fields::find(data, "email_address") != nullptr)
        fields::nullableString(data, "email_address");
    else
        fields::nullableString(data, "email");

    const json* log = fields::find(data, "log");
    // Unlike the nested documents, "log" cannot be skipped, and the absent and non-object cases
    // give different messages.
    if (log == nullptr || !log->is_object())
        throw JsonDecodeError(log == nullptr ? "missing member \"log\" (an object)"
                                             : "member \"log\" must be an object");
    LogModel::fromJson(*log);

    // Each nested document is checked only when nullableObject returns one; otherwise none of its
    // members is required.
    if (const json* size = fields::nullableObject(data, "default_photo_size"))
        checkPhotoSize(*size);
    if (const json* behaviour = fields::nullableObject(data, "default_form_behaviour"))
        checkFormBehaviour(*behaviour);
    if (const json* store = fields::nullableObject(data, "store_info"))
        checkStoreInfo(*store);
    if (const json* domain = fields::nullableObject(data, "domain"))
        checkDomain(*domain);
    if (const json* portfolio = fields::nullableObject(data, "portofolio"))
        checkPortfolio(*portfolio);

    // The address is the one member kept, and it is read only after every check above has passed.
    return UserModel{.profilePhotoUrl = fields::stringIfText(data, "profile_photo_url")};
}

QString UserModel::toString() const {
    // An absent address prints as "UserModel(profilePhotoUrl: null)".
    return QStringLiteral("UserModel(profilePhotoUrl: ") +
           profilePhotoUrl.value_or(QStringLiteral("null")) + u')';
}

} // namespace zorvek
