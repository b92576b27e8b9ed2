// The album picker and the create-album dialog on the stand-in, signed in as the demo account:
// the listing page by page as the list scrolls, the search, a choice, and a new album that the
// next picker lists.
#include "core/async/sync_wait.h"
#include "features/events/presentation/album_picker_view_model.h"
#include "features/events/presentation/create_album_view_model.h"
#include "support/qt_printers.h"
#include "support/stack_session.h"
#include "support/standin_admin.h"
#include "support_ui/qml_host.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Each test opens its own session, signs in as the demo account and builds an admin over the same
// stack. A fatal assertion in SetUp stops the test body from running.
class AlbumPickerStackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        session = test::StackSession::open(&error);
        ASSERT_TRUE(session) << error.toStdString();
        ASSERT_TRUE(session->signInDemo());
        // The admin reads the account's albums directly from the stack, and this list serves as
        // the expected listing.
        admin = std::make_unique<test::StandinAdmin>(session->stack);
    }

    void openPicker() {
        // The picker reads albums from the session's repository. It must exist before load,
        // because the window's required property receives it as an initial property.
        picker = std::make_unique<AlbumPickerViewModel>(session->graph->albums, QString());
        host.load("import QtQuick\nimport Zorvek\n"
                  "Window {\n"
                  "    id: host\n"
                  "    required property AlbumPickerViewModel viewModel\n"
                  "    width: 900; height: 700; visible: true\n"
                  "    AlbumPickerDialog { viewModel: host.viewModel }\n"
                  "}\n",
                  {{u"viewModel"_s, QVariant::fromValue(picker.get())}});
        // Waits up to 30 s for the first page, so the later assertions see a loaded list rather
        // than an empty one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->busy(); }, 30000));
        host.settle();
    }

    // Scrolls to the list's end until the listing has no following page.
    void scrollThroughTheListing() {
        // The 100-page bound stops the loop if the next cursor never empties.
        for (int page = 0; page < 100 && !picker->nextCursor().isEmpty(); ++page) {
            auto* list = host.find(u"albumList"_s);
            ASSERT_NE(list, nullptr);
            // Moves the view to its last pixel: contentHeight − height + originY, so contentHeight
            // 2000, height 600 and originY 0 give contentY 1400, which makes the picker fetch the
            // next page.
            list->setProperty("contentY", list->property("contentHeight").toReal() -
                                              list->height() + list->property("originY").toReal());
            host.settle();
            // Waits until the page has arrived, so nextCursor describes the fetched page before
            // the loop tests it again.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->loadingMore(); }, 30000));
            host.settle();
        }
    }

    std::unique_ptr<test::StackSession> session;
    std::unique_ptr<test::StandinAdmin> admin;
    test::QmlHost host;
    std::unique_ptr<AlbumPickerViewModel> picker;
};

TEST_F(AlbumPickerStackTest, ListsEveryAlbumWhileScrollingAndPicksAFoundSection) {
    openPicker();
    // If the list is not visible, the failure message carries the picker's error text.
    EXPECT_TRUE(host.visible(u"albumList"_s)) << host.text(u"albumPickerError"_s).toStdString();
    scrollThroughTheListing();
    // The admin's array is in listing order, so comparing row by row checks both the order and the
    // count.
    const nlohmann::json kept = admin->albumsOf(session->demoUid());
    ASSERT_EQ(picker->listing()->rowCount(), static_cast<int>(kept.size()));
    for (int row = 0; row < picker->listing()->rowCount(); ++row)
        EXPECT_EQ(picker->listing()->albums().at(row).id.toStdString(),
                  kept[static_cast<std::size_t>(row)]["id"]);

    // Typing a query starts a search, and busy stays true until its results replace the listing.
    host.setText(u"albumSearchField"_s, u"harbour"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->busy(); }, 30000));
    host.settle();
    EXPECT_TRUE(host.visible(u"album:evt-demo-harbour-run"_s));
    const EventSectionModel* harbour = picker->albums()->find(u"evt-demo-harbour-run"_s);
    ASSERT_NE(harbour, nullptr);
    ASSERT_FALSE(harbour->sections.isEmpty());
    // The first section of the found album is picked through its delegate named "section:" plus
    // its id, then saved.
    const SectionSummary chosen = harbour->sections.first();
    host.click(u"section:"_s + chosen.id);
    host.click(u"pickerSave"_s);
    // Saving must complete the outcome within one second. The outcome holds a selection carrying
    // the album name, event id and chosen section.
    const auto outcome = syncWait(picker->outcome().future(), 1s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(std::get<AlbumSelection>(*outcome),
              (AlbumSelection{.albumName = u"Harbour Run 2025"_s,
                              .eventId = u"evt-demo-harbour-run"_s,
                              .section = chosen}));
}

TEST_F(AlbumPickerStackTest, ANewAlbumIsSearchableWhenTheDialogCloses) {
    // The random suffix keeps the name unique on a stack that keeps albums from earlier runs, so
    // the later search can expect exactly one hit.
    const QString name =
        u"Picker stack album "_s + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    CreateAlbumViewModel dialog(session->graph->albums);
    // The padding must be trimmed away, since the created name is compared with the bare name.
    dialog.setName(u"  "_s + name + u" "_s);
    dialog.pickDay(2025, 3, 5);
    dialog.save();
    const auto created = syncWait(dialog.result().future(), 30s);
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->name, name);
    EXPECT_EQ(created->eventDate, QDate(2025, 3, 5));

    // Searching by the exact name through the same repository shows that the new album can be
    // found as soon as the dialog's result arrives.
    const ApiResponse<QList<EventSearchModel>> found =
        syncWait(session->graph->albums.searchEventsSections(name), 30s);
    ASSERT_TRUE(found.isSuccess());
    ASSERT_EQ(found.data->size(), 1);
    EXPECT_EQ(found.data->first().name, name);
}

} // namespace
} // namespace zorvek
