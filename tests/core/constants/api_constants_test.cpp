/*
 * Checks how ApiConstants builds its addresses. Gateway endpoints are paths appended under the
 * configured base, and they keep the base's own path prefix. The version-check address comes from
 * the relay URL, with a trailing callback segment swapped for version.
 */
#include "core/constants/api_constants.h"

#include <gtest/gtest.h>

namespace zorvek {
namespace {

TEST(ApiConstants, GatewayAddressesHangOffTheConfiguredBase) {
    const ApiConstants constants(QUrl(QStringLiteral("https://gateway.example.com/prod")),
                                 QUrl(QStringLiteral("https://relay.example.com/auth/callback")));
    // Each pair holds an address built by ApiConstants and its expected text; the two ev-42 cases
    // show how an id becomes one segment inside a longer path.
    const std::pair<QUrl, const char*> cases[] = {
        {constants.userProfile(), "https://gateway.example.com/prod/user/single"},
        {constants.eventsSections(), "https://gateway.example.com/prod/api/v3/events/sections"},
        {constants.eventsSearch(), "https://gateway.example.com/prod/events/text"},
        {constants.createEvent(), "https://gateway.example.com/prod/api/v3/android/event"},
        {constants.mediaLink(), "https://gateway.example.com/prod/api/v3/media/link"},
        {constants.createSectionEndpoint(QStringLiteral("ev-42")),
         "https://gateway.example.com/prod/api/v3/events/ev-42/sections"},
        {constants.eventSettingsEndpoint(QStringLiteral("ev-42")),
         "https://gateway.example.com/prod/api/v3/event-settings/ev-42"},
        // An id cannot step out of its path segment.
        {constants.createSectionEndpoint(QStringLiteral("a/b?c")),
         "https://gateway.example.com/prod/api/v3/events/a%2Fb%3Fc/sections"},
    };
    // Comparing the FullyEncoded form is what makes the escaping visible: a decoded string would
    // show a/b?c again and hide whether the id stayed inside a single segment.
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(address.toString(QUrl::FullyEncoded), QString::fromUtf8(expected));
}

TEST(ApiConstants, VersionCheckDropsOneFinalCallbackWithOrWithoutSlash) {
    // Only one trailing callback segment goes, with or without a slash after it. For
    // callback/callback the first one stays, and a relay with no callback just gets version
    // appended.
    const std::pair<const char*, const char*> cases[] = {
        {"https://relay.example.com/oauth/callback", "https://relay.example.com/oauth/version"},
        {"https://relay.example.com/oauth/callback/", "https://relay.example.com/oauth/version"},
        {"https://relay.example.com/callback/callback",
         "https://relay.example.com/callback/version"},
        {"https://relay.example.com/oauth", "https://relay.example.com/oauth/version"},
    };
    // A fresh instance is built per relay because the relay is fixed at construction. The relay
    // text streamed after the check names the failing case.
    for (const auto& [relay, expected] : cases) {
        const ApiConstants constants(QUrl(QStringLiteral("https://gateway.example.com")),
                                     QUrl(QString::fromUtf8(relay)));
        EXPECT_EQ(constants.updateVersionCheckEndpoint().toString(), QString::fromUtf8(expected))
            << relay;
    }
}

} // namespace
} // namespace zorvek
