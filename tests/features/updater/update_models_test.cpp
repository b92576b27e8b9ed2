// The updater's pure parts: the version answer's strict decoding, the installed build number, the
// installer's file name, and the state's copies.
#include "core/network/download_error.h"
#include "core/network/json_decode_error.h"
#include "features/updater/controller/update_controller.h"
#include "features/updater/data/models/update_info_model.h"
#include "features/updater/data/models/update_state.h"
#include "features/updater/data/update_repository.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;

// The expected model names no release notes, so a string, a null and a missing releaseNotes must
// all decode to the same value.
TEST(UpdateInfoModelTest, ReadsTheThreeMembersAndChecksTheReleaseNotes) {
    for (const char* notes :
         std::initializer_list<const char*>{R"("Faster uploads")", "null", nullptr}) {
        const std::string body =
            std::string(R"({"versionName": "2.1.0", "versionCode": 42, "downloadUrl": )"
                        R"("https://downloads.example.com/ZorvekUploaderSetup.exe")") +
            (notes ? std::string(R"(, "releaseNotes": )") + notes : std::string()) + "}";
        const UpdateInfoModel info = decodeUpdateInfo(QByteArray::fromStdString(body));
        EXPECT_EQ(info,
                  (UpdateInfoModel{.versionName = u"2.1.0"_s,
                                   .versionCode = 42,
                                   .downloadUrl =
                                       u"https://downloads.example.com/ZorvekUploaderSetup.exe"_s}))
            << body;
    }
}

// Each body must throw JsonDecodeError. The cases cover: empty or blank input, non-JSON, a
// top-level array, a versionCode that is text, fractional, a whole-valued real (42.0), null or too
// large for the integer, a missing or mistyped member, non-text release notes, and a name holding
// a byte that is not valid UTF-8.
TEST(UpdateInfoModelTest, AnyWrongMemberMakesTheWholeAnswerUnusable) {
    const char* const bodies[] = {
        "",
        "   \n",
        "<html>Release information</html>",
        R"([{"versionName": "2", "versionCode": 42, "downloadUrl": "https://h/a.exe"}])",
        R"({"versionName": "2", "versionCode": "42", "downloadUrl": "https://h/a.exe"})",
        R"({"versionName": "2", "versionCode": 42.5, "downloadUrl": "https://h/a.exe"})",
        R"({"versionName": "2", "versionCode": 42.0, "downloadUrl": "https://h/a.exe"})",
        R"({"versionName": "2", "versionCode": null, "downloadUrl": "https://h/a.exe"})",
        R"({"versionName": "2", "versionCode": 99999999999999999999, "downloadUrl": "https://h/a.exe"})",
        R"({"versionName": "2", "downloadUrl": "https://h/a.exe"})",
        R"({"versionCode": 42, "downloadUrl": "https://h/a.exe"})",
        R"({"versionName": 2, "versionCode": 42, "downloadUrl": "https://h/a.exe"})",
        R"({"versionName": "2", "versionCode": 42})",
        R"({"versionName": "2", "versionCode": 42, "downloadUrl": null})",
        R"({"versionName": "2", "versionCode": 42, "downloadUrl": "https://h/a.exe", "releaseNotes": 7})",
        R"({"versionName": "2", "versionCode": 42, "downloadUrl": "https://h/a.exe", "releaseNotes": ["x"]})",
        "{\"versionName\": \"\xff\", \"versionCode\": 42, \"downloadUrl\": \"https://h/a.exe\"}",
    };
    for (const char* body : bodies)
        EXPECT_THROW(decodeUpdateInfo(QByteArray(body)), JsonDecodeError) << body;
}

// Only plain digits, optionally surrounded by spaces, count. Empty text, letters, decimals, a
// minus sign or trailing letters all give 0, so "-3" is 0, not -3.
TEST(UpdateControllerTest, TheInstalledBuildIsAWholeNumberOrZero) {
    const std::pair<QString, qint64> cases[] = {
        {u"41"_s, 41},  {u"0"_s, 0},   {u" 7 "_s, 7}, {u""_s, 0},
        {u"beta"_s, 0}, {u"4.1"_s, 0}, {u"-3"_s, 0},  {u"12abc"_s, 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(installedBuildNumber(text), number) << text.toStdString();
}

// The name is the percent-decoded last path segment; the query is ignored, so
// "Zorvek%20Setup%202.exe?x=1" gives "Zorvek Setup 2.exe".
TEST(UpdateRepositoryTest, TheInstallerIsNamedByThePlainLastSegmentOfItsAddress) {
    EXPECT_EQ(installerFileName(QUrl(u"https://h/downloads/ZorvekUploaderSetup.exe"_s)),
              u"ZorvekUploaderSetup.exe"_s);
    EXPECT_EQ(installerFileName(QUrl(u"https://h/d/Zorvek%20Setup%202.exe?x=1"_s)),
              u"Zorvek Setup 2.exe"_s);

    // DownloadError is expected for: an empty last segment, . and .. written plainly or
    // percent-encoded, and decoded slash, backslash, colon, NUL or newline characters.
    const char* const refused[] = {
        "https://h/downloads/",       "https://h",
        "https://h/downloads/.",      "https://h/downloads/..",
        "https://h/downloads/%2E%2E", "https://h/downloads/..%2Fevil.exe",
        "https://h/a%2Fb.exe",        "https://h/a%5Cb.exe",
        "https://h/C%3Aevil.exe",     "https://h/a%00b.exe",
        "https://h/a%0Ab.exe",
    };
    for (const char* address : refused)
        EXPECT_THROW(installerFileName(QUrl(QString::fromLatin1(address))), DownloadError)
            << address;
}

// copyWith keeps every field it is not given. Info and the error message are only cleared through
// the clearInfo and clearError flags.
TEST(UpdateStateTest, CopiesKeepWhatIsNotGivenAndClearOnlyByFlag) {
    const UpdateInfoModel info{.versionName = u"2"_s, .versionCode = 2, .downloadUrl = u"u"_s};
    const UpdateState start;
    EXPECT_EQ(start.status, UpdateStatus::idle);
    EXPECT_EQ(start.progress, 0.0);

    // Only status and info are given here; progress stays 0.0 and errorMessage stays unset.
    const UpdateState offered = start.copyWith({.status = UpdateStatus::available, .info = info});
    const UpdateState failed =
        offered.copyWith({.status = UpdateStatus::error, .errorMessage = u"failed"_s});
    EXPECT_EQ(failed.info, info);
    EXPECT_EQ(failed.errorMessage, u"failed"_s);
    const UpdateState retried =
        failed.copyWith({.status = UpdateStatus::downloading, .progress = 0.5, .clearError = true});
    EXPECT_EQ(retried.info, info);
    EXPECT_FALSE(retried.errorMessage.has_value());
    EXPECT_EQ(retried.progress, 0.5);
    // clearInfo removes info even though no other field is given.
    EXPECT_FALSE(retried.copyWith({.clearInfo = true}).info.has_value());
}

} // namespace
} // namespace zorvek
