/*
 * Tests that the user profile reader checks the whole profile document while the resulting model
 * keeps only the photo address. It also checks that log dates read the same in plain and
 * $date-wrapped forms, and that upload resolution limits come back as expected. Each table case
 * starts from the full fixture document and applies one edit. It then expects either a clean read
 * or a JsonDecodeError whose message contains a given fragment.
 */
#include "core/network/json_decode_error.h"
#include "features/user/models/log_model.h"
#include "features/user/models/upload_resolution.h"
#include "features/user/models/user_model.h"
#include "support/profile_document.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace zorvek {
namespace {

using nlohmann::json;

// One edit to the fixture profile and its expected outcome. The error text is matched as a
// substring of the thrown message, so a quoted key such as "log" pins which field failed.
struct ProfileCase {
    const char* name;
    std::function<void(json&)> change;
    // nullptr: the profile reads; otherwise a text the error must contain.
    const char* error;
};

TEST(UserModel, ChecksTheWholeDocumentAndKeepsOnlyThePhotoAddress) {
    const ProfileCase cases[] = {
        {"complete", [](json&) {}, nullptr},
        {"optional documents absent",
         [](json& d) {
             // Removing all these keys still gives a clean read, so each is optional at the top
             // level. Dropping email_address here also sets up the email fallback case below.
             for (const char* key : {"default_photo_size", "default_form_behaviour", "store_info",
                                     "domain", "portofolio", "first_name", "email_address"})
                 d.erase(key);
         },
         nullptr},
        {"optional documents null",
         [](json& d) {
             // Null is accepted for these optional sub-documents, unlike store_info.currency
             // further down, where null is an error.
             d["domain"] = nullptr;
             d["portofolio"]["profile"] = nullptr;
         },
         nullptr},
        {"email read when email_address is absent",
         [](json& d) {
             // With email_address gone the reader falls back to email, so the number 12 there is
             // reported. The next case shows that email is not looked at while email_address
             // exists.
             d.erase("email_address");
             d["email"] = 12;
         },
         "\"email\""},
        {"email ignored when email_address is present", [](json& d) { d["email"] = 12; }, nullptr},
        {"log missing", [](json& d) { d.erase("log"); }, "\"log\""},
        {"appearance_after_seconds 5.5",
         [](json& d) { d["default_form_behaviour"]["appearance_after_seconds"] = 5.5; },
         "appearance_after_seconds"},
        {"date as a number", [](json& d) { d["log"]["created_at"] = 1709288130; },
         "Unrecognized date format: 1709288130"},
        {"date text that is no date", [](json& d) { d["log"]["updated_at"] = "yesterday"; },
         "Unrecognized date format: yesterday"},
        {"$date holding a number",
         [](json& d) {
             // A $date wrapper must hold text. The error echoes the compact JSON dump of the
             // offending value.
             d["log"]["updated_at"] = {{"$date", 5}};
         },
         "Unrecognized date format: {\"$date\":5}"},
        {"first_name a number", [](json& d) { d["first_name"] = 1; }, "\"first_name\""},
        {"nested flag as text",
         [](json& d) { d["portofolio"]["profile_view_field_checklist"]["bio"] = "no"; }, "\"bio\""},
        {"upload option without description",
         [](json& d) {
             // Validation reaches into each upload option, so a missing description deep inside
             // upload_resolution is still fatal.
             d["default_photo_size"]["upload_resolution"]["original"].erase("description");
         },
         "\"description\""},
        {"download resolution missing web_size",
         [](json& d) { d["default_photo_size"]["download_resolution"].erase("web_size"); },
         "\"web_size\""},
        {"store currency null", [](json& d) { d["store_info"]["currency"] = nullptr; },
         "\"currency\""},
        {"portfolio password missing", [](json& d) { d["portofolio"].erase("password"); },
         "\"password\""},
        {"domain not an object", [](json& d) { d["domain"] = "demo"; }, "\"domain\""},
        {"profile not an object", [](json& d) { d = json::array(); }, "profile"},
    };
    // Each case gets a fresh copy of the fixture, so edits never leak between cases. SCOPED_TRACE
    // labels any failure with the case name.
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.name);
        json document = test::fullProfileDocument();
        c.change(document);
        if (c.error == nullptr) {
            EXPECT_NO_THROW(UserModel::fromJson(document));
            continue;
        }
        // ADD_FAILURE fires only when fromJson returns normally. An exception of any other type
        // escapes the loop and fails the test outright.
        try {
            UserModel::fromJson(document);
            ADD_FAILURE() << "read without error";
        } catch (const JsonDecodeError& error) {
            // find on what() gives a substring match, and the full message is printed on a
            // mismatch.
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
    }
}

TEST(UserModel, ThePhotoAddressIsTakenOnlyWhenItIsText) {
    // Only a JSON string yields a photo address. A number, null or object leaves it empty instead
    // of throwing, so this field is tolerant where the others are strict.
    const std::pair<json, std::optional<QString>> cases[] = {
        {"https://cdn/p.jpg", QStringLiteral("https://cdn/p.jpg")},
        {42, std::nullopt},
        {nullptr, std::nullopt},
        {json::object(), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        json document = test::fullProfileDocument();
        document["profile_photo_url"] = value;
        EXPECT_EQ(UserModel::fromJson(document).profilePhotoUrl, expected) << value.dump();
    }
    // A missing key behaves like a non-text value.
    json document = test::fullProfileDocument();
    document.erase("profile_photo_url");
    EXPECT_EQ(UserModel::fromJson(document).profilePhotoUrl, std::nullopt);
}

TEST(LogModel, ReadsBothDateFormsAsTheSameInstant) {
    // The same timestamp, given once as plain text and once wrapped in $date, must produce equal
    // instants.
    const LogModel log =
        LogModel::fromJson({{"created_at", "2024-03-01T10:15:30.250Z"},
                            {"updated_at", {{"$date", "2024-03-01T10:15:30.250Z"}}}});
    EXPECT_EQ(log.createdAt, log.updatedAt);
    // The millisecond count shows that the .250 fraction is kept, not truncated.
    EXPECT_EQ(log.createdAt.toMSecsSinceEpoch(), 1709288130250);
    // Round trip: toJson writes created_at back as the same UTC text with milliseconds, and
    // reading that again gives an equal model.
    EXPECT_EQ(LogModel::fromJson(log.toJson()), log);
    EXPECT_EQ(log.toJson()["created_at"], "2024-03-01T10:15:30.250Z");
    // An offset is honoured: the same instant written in another zone.
    EXPECT_EQ(parseServiceDate("2024-03-01T12:15:30.250+02:00"), log.createdAt);
}

TEST(UploadResolution, KeepsTheFourLimitsInOrderAndChecksTheOriginal) {
    // Reads only the upload_resolution sub-document of the fixture. The expected value sets large
    // and leaves every other member default-constructed.
    json document = test::fullProfileDocument()["default_photo_size"]["upload_resolution"];
    const UploadResolution resolution = UploadResolution::fromJson(document);
    EXPECT_EQ(resolution, (UploadResolution{.large = {true}}));
    // A selected flag given as text must be rejected, showing that the original option is
    // type-checked too.
    document["original"] = {{"selected", "yes"}, {"description", "Original"}};
    EXPECT_THROW(UploadResolution::fromJson(document), JsonDecodeError);
}

} // namespace
} // namespace zorvek
