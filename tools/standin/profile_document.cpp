/*
 * Builds the JSON profile document for an account from its uid, display name, e-mail, creation
 * time and chosen upload resolution; the rest is fixed sample content. The lower-cased uid serves
 * as the slug for the profile id, the test domains and the website. The origin plus the uid gives
 * the avatar address.
 */
#include "profile_document.h"

#include <QDateTime>

namespace zorvek::standin {

namespace {

// Each size option is an object with a selected flag and a label, and both the upload and the
// download lists are built from it.
Json option(bool selected, const char* description) {
    return {{"selected", selected}, {"description", description}};
}

// The time is formatted in UTC with milliseconds, so 0 becomes "1970-01-01T00:00:00.000Z".
std::string isoTime(qint64 msSinceEpoch) {
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC)
        .toString(Qt::ISODateWithMs)
        .toStdString();
}

// "Demo Photographer" -> {"Demo", "Photographer"}; one word is a first name only.
std::pair<QString, QString> splitName(const QString& displayName) {
    const QString trimmed = displayName.trimmed();
    // Only the first space splits the name, so "Ann de Vries" gives "Ann" and "de Vries". A blank
    // name gives two empty strings.
    const qsizetype space = trimmed.indexOf(u' ');
    if (space < 0)
        return {trimmed, QString()};
    return {trimmed.first(space), trimmed.sliced(space + 1).trimmed()};
}

} // namespace

// A value that names none of the five sizes, including an empty one, leaves every option
// unselected.
Json uploadResolutionJson(const QString& selected) {
    return {{"original", option(selected == u"original", "Original size")},
            {"large", option(selected == u"large", "Large (3600 px)")},
            {"medium", option(selected == u"medium", "Medium (2400 px)")},
            {"small", option(selected == u"small", "Small (1200 px)")},
            {"mini", option(selected == u"mini", "Mini (640 px)")}};
}

Json profileDocument(const AccountRecord& account, const QString& origin) {
    const auto [firstName, lastName] = splitName(account.displayName);
    // For example, uid "AbC12" gives "profile-abc12", "abc12.zorvek.test" and
    // "abc12.private.zorvek.test".
    const std::string slug = account.uid.toLower().toStdString();
    const std::string email = account.email.toStdString();
    const std::string name = account.displayName.toStdString();
    // The avatar address is the origin followed by /dashboard/avatars/{uid}.png, with the uid kept
    // in its original case.
    const std::string photo =
        (origin + QStringLiteral("/dashboard/avatars/") + account.uid + QStringLiteral(".png"))
            .toStdString();

    // Dates come in both forms the service uses: a plain ISO text and a {"$date": ...} object.
    const Json log = {{"created_at", {{"$date", isoTime(account.createdAtMs)}}},
                      {"updated_at", isoTime(account.createdAtMs)}};
    // Download sizes do not depend on the account: "original" is selected among hi-res and "small"
    // among web sizes.
    const Json downloadResolution = {{"hi_res",
                                      {{"enabled", true},
                                       {"original", option(true, "Original size")},
                                       {"large", option(false, "Large (3600 px)")}}},
                                     {"web_size",
                                      {{"enabled", true},
                                       {"medium", option(false, "Medium (2400 px)")},
                                       {"small", option(true, "Small (1200 px)")},
                                       {"mini", option(false, "Mini (640 px)")}}}};
    // Every account-specific value in the portfolio comes from the slug and the display name; the
    // phone number and the bio are the same for every account.
    const Json portfolio = {
        {"album_sort_order", "newest"},
        {"show_profile", true},
        {"profile_id", "profile-" + slug},
        {"profile",
         {{"id", "profile-" + slug},
          {"name", name},
          {"email", email},
          {"phone", "+1 555 0100"},
          {"bio", "Photographer on the local development stack."},
          {"website", "https://" + slug + ".zorvek.test"},
          {"is_default", true},
          {"photo", photo}}},
        {"profile_view_field_checklist",
         {{"logo", true},
          {"name", true},
          {"bio", true},
          {"email", true},
          {"phone_number", false},
          {"website", true}}},
        {"use_password", true},
        // Not a secret of anything real; present so that log redaction has something to hide.
        {"password", "portfolio-password-" + slug},
        {"show_zorvek_branding", true},
        {"seo_page_title", name + " | Portfolio"},
        {"seo_meta_description", "Albums by " + name},
        {"publish_portofolio", true}};

    // "last_name" becomes JSON null instead of an empty string when the display name has only one
    // word; the company logo and the favicon are always null.
    return {
        {"_id", account.uid.toStdString()},
        {"first_name", firstName.toStdString()},
        {"last_name", lastName.isEmpty() ? Json(nullptr) : Json(lastName.toStdString())},
        {"email_address", email},
        {"log", log},
        {"company_logo_url", nullptr},
        {"profile_photo_url", photo},
        {"default_photo_size",
         {{"upload_resolution", uploadResolutionJson(account.defaultUploadResolution)},
          {"download_resolution", downloadResolution}}},
        {"default_form_behaviour",
         {{"appearance", "before_gallery"}, {"appearance_after_seconds", 5}, {"mandatory", false}}},
        {"store_info", {{"is_active", true}, {"is_verified", false}, {"currency", "USD"}}},
        {"domain",
         {{"zorvek_public", slug + ".zorvek.test"},
          {"zorvek_private", slug + ".private.zorvek.test"},
          {"custom", ""}}},
        {"portofolio", portfolio},
        {"favicon", nullptr}};
}

} // namespace zorvek::standin
