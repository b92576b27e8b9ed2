// Listing, searching and creating albums and sections on the stand-in, signed in as the demo
// account.
#include "core/async/sync_wait.h"
#include "support/qt_printers.h"
#include "support/stack_session.h"
#include "support/standin_admin.h"

#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace std::chrono_literals;

// Each test opens a fresh session, signs in as the demo account and builds an admin that reads the
// stack's own records for comparison.
class AlbumsStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        session = test::StackSession::open(&error);
        ASSERT_TRUE(session) << error.toStdString();
        // On a failed sign-in, the message printed is the error the controller holds.
        ASSERT_TRUE(session->signInDemo())
            << session->graph->controller->state().error()->message.toStdString();
        admin = std::make_unique<test::StandinAdmin>(session->stack);
    }

    EventsSectionsRepository& albums() { return session->graph->albums; }

    // Every album of the listing, page after page, and how many pages there were.
    std::pair<QList<EventSectionModel>, int> listAll() {
        QList<EventSectionModel> all;
        QString cursor;
        int pages = 0;
        do {
            const ApiResponse<EventsSectionsData> page =
                syncWait(albums().getEventsSections(cursor), 30s);
            // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
            // function that returns a value.
            EXPECT_TRUE(page.isSuccess()) << page.toString().toStdString();
            // A page without data ends the walk and returns the albums gathered so far, so the
            // caller's count comparison then fails.
            if (!page.data)
                break;
            all << page.data->events;
            cursor = page.data->next;
            ++pages;
        } while (!cursor.isEmpty() && pages < 100);
        return {all, pages};
    }

    std::unique_ptr<test::StackSession> session;
    std::unique_ptr<test::StandinAdmin> admin;
};

TEST_F(AlbumsStackTest, PagingByTheCursorVisitsEveryAlbumOnce) {
    const auto [listed, pages] = listAll();
    const nlohmann::json kept = admin->albumsOf(session->demoUid());
    // At least two pages are required, so the demo account must hold more albums than one page
    // returns.
    EXPECT_GE(pages, 2);
    ASSERT_EQ(listed.size(), static_cast<qsizetype>(kept.size()));
    // A set the same size as the list proves that no album appeared on two pages.
    QSet<QString> seen;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].id.toStdString(), kept[static_cast<std::size_t>(i)]["id"]);
        seen.insert(listed[i].id);
    }
    EXPECT_EQ(seen.size(), listed.size());
}

TEST_F(AlbumsStackTest, SearchFindsAlbumsWithTheirSections) {
    const ApiResponse<QList<EventSearchModel>> hits =
        syncWait(albums().searchEventsSections(QStringLiteral("harbour")), 30s);
    ASSERT_TRUE(hits.isSuccess()) << hits.toString().toStdString();
    ASSERT_TRUE(hits.data);
    const auto found =
        std::find_if(hits.data->cbegin(), hits.data->cend(), [](const EventSearchModel& hit) {
            return hit.id == QStringLiteral("evt-demo-harbour-run");
        });
    ASSERT_NE(found, hits.data->cend());
    EXPECT_EQ(found->name, QStringLiteral("Harbour Run 2025"));
    EXPECT_EQ(found->sections.size(), 3);
    // Converting a search hit to the listing model keeps its sections unchanged.
    EXPECT_EQ(found->toEventSectionModel().sections, found->sections);

    // A random UUID as the query matches no album. That must be a success with an empty list, not
    // an error.
    const ApiResponse<QList<EventSearchModel>> none = syncWait(
        albums().searchEventsSections(QUuid::createUuid().toString(QUuid::WithoutBraces)), 30s);
    ASSERT_TRUE(none.isSuccess());
    EXPECT_TRUE(none.data->isEmpty());
}

TEST_F(AlbumsStackTest, ACreatedAlbumAndSectionShowInTheListing) {
    // The random suffix keeps the name unique across runs on the same stack.
    const QString name = QStringLiteral("Stack test album ") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const ApiResponse<QString> created =
        syncWait(albums().createEvent(name, QStringLiteral("2025-07-01T10:00:00Z")), 30s);
    ASSERT_TRUE(created.isSuccess()) << created.toString().toStdString();
    ASSERT_FALSE(created.data->isEmpty());

    // The section is created under the new album's id, and the call returns the section's own id.
    const ApiResponse<QString> section =
        syncWait(albums().createSection(*created.data, QStringLiteral("Arrivals"),
                                        QStringLiteral("Guests coming in")),
                 30s);
    ASSERT_TRUE(section.isSuccess()) << section.toString().toStdString();
    ASSERT_FALSE(section.data->isEmpty());

    // Walks the whole listing, because the new album may fall on any page.
    const auto [listed, pages] = listAll();
    const auto album =
        std::find_if(listed.cbegin(), listed.cend(),
                     [&](const EventSectionModel& e) { return e.id == *created.data; });
    ASSERT_NE(album, listed.cend());
    EXPECT_EQ(album->name, name);
    // The section must appear in the album's summaries under its returned id and its title.
    EXPECT_TRUE(
        album->sections.contains(SectionSummary{*section.data, QStringLiteral("Arrivals")}));

    // Creating a section under an event id that does not exist must come back as a server error
    // 404 with the server's message.
    const ApiResponse<QString> unknown = syncWait(
        albums().createSection(QStringLiteral("evt-does-not-exist"), QStringLiteral("X")), 30s);
    EXPECT_EQ(unknown.code, 404);
    EXPECT_EQ(unknown.errorType, ApiErrorType::server);
    EXPECT_EQ(unknown.errorMessage, QStringLiteral("Event not found"));
}

} // namespace
} // namespace zorvek
