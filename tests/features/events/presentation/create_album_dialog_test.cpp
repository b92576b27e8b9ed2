/*
 * Drives the create-album dialog through its QML on the hand-answered catalog, and also checks the
 * date helpers and the launcher that switches between the picker and this dialog. After a save,
 * the view model creates the album and then searches for the trimmed name. It retries up to
 * searchAttempts times at the fixture's interval until a hit whose trimmed id and name match
 * appears, and it closes with the name when found or once the attempts run out. answer() lets
 * those continuations run and settles the QML, and result() is read only after the dialog has
 * closed.
 */
#include "core/async/sync_wait.h"
#include "features/events/presentation/album_picker_launcher.h"
#include "features/events/presentation/create_album_view_model.h"
#include "scripted_album_catalog.h"
#include "support_ui/qml_host.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test::album;
using test::failure;
using test::hit;
using test::hits;
using test::page;
using test::section;

// The create-album dialog in a window of its own, on a catalog the test answers by hand, with
// the follow-up searches 20 ms apart instead of a second.
class CreateAlbumDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The third argument is the interval between follow-up searches; 20 ms keeps the retry
        // test short.
        dialog = std::make_unique<CreateAlbumViewModel>(catalog, nullptr, 20ms);
        // The view model exists before the window that takes it as a required property, and member
        // order destroys the window first.
        host.load("import QtQuick\nimport Zorvek\n"
                  "Window {\n"
                  "    id: host\n"
                  "    required property CreateAlbumViewModel viewModel\n"
                  "    width: 900; height: 700; visible: true\n"
                  "    CreateAlbumDialog { viewModel: host.viewModel }\n"
                  "}\n",
                  {{u"viewModel"_s, QVariant::fromValue(dialog.get())}});
    }

    template <typename Call, typename Response>
    void answer(Call& call, Response response) {
        call.answer.complete(std::move(response));
        // As in the picker test, the zero wait and processEvents let the resumed coroutine run
        // before settle updates the QML.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        host.settle();
    }

    // Bounded to one second; an empty result means the dialog closed without creating anything.
    std::optional<CreateAlbumViewModel::Created> result() {
        EXPECT_TRUE(dialog->isClosed());
        return syncWait(dialog->result().future(), 1s);
    }

    test::ScriptedAlbumCatalog catalog;
    std::unique_ptr<CreateAlbumViewModel> dialog;
    test::QmlHost host;
};

TEST_F(CreateAlbumDialogTest, SaveCreatesTheTrimmedNameAndClosesOnceTheSearchFindsIt) {
    EXPECT_EQ(host.text(u"createAlbumHeading"_s), u"Create album"_s);
    EXPECT_EQ(host.text(u"albumDateText"_s), u"Select date"_s);
    EXPECT_FALSE(host.enabled(u"createAlbumSave"_s));
    host.setText(u"albumNameField"_s, u"   "_s);
    host.settle();
    EXPECT_FALSE(host.enabled(u"createAlbumSave"_s)) << "spaces are no name";
    host.setText(u"albumNameField"_s, u"  Summer Fair "_s);
    host.settle();
    EXPECT_TRUE(host.enabled(u"createAlbumSave"_s));

    host.click(u"createAlbumSave"_s);
    ASSERT_EQ(catalog.albumsCreated.size(), 1);
    EXPECT_EQ(catalog.albumsCreated[0].argument, u"Summer Fair"_s);
    EXPECT_EQ(catalog.albumsCreated[0].extra, std::nullopt) << "no date, no event_date";
    EXPECT_FALSE(host.enabled(u"createAlbumSave"_s));
    EXPECT_FALSE(host.enabled(u"createAlbumCancel"_s));

    // The id comes back padded and the hit's name below is padded too; both still match, because
    // the comparison is made on trimmed text.
    answer(catalog.albumsCreated[0], ApiResponse<QString>::success(200, u" e-new "_s));
    ASSERT_EQ(catalog.searches.size(), 1);
    EXPECT_EQ(catalog.searches[0].argument, u"Summer Fair"_s);
    answer(catalog.searches[0], hits({hit("e-new", " Summer Fair ")}));
    // The result carries the trimmed name.
    EXPECT_EQ(result(), (CreateAlbumViewModel::Created{.name = u"Summer Fair"_s}));
    EXPECT_EQ(catalog.searches.size(), 1) << "found at once, so no waiting";
}

TEST_F(CreateAlbumDialogTest, WaitsFiveSearchesForTheAlbumUnderItsOwnName) {
    host.setText(u"albumNameField"_s, u"Gala"_s);
    host.click(u"createAlbumSave"_s);
    answer(catalog.albumsCreated[0], ApiResponse<QString>::success(200, u"e9"_s));
    // A failed search counts as an attempt; a hit with the id under another name is not it.
    answer(catalog.searches[0], failure<QList<EventSearchModel>>(u"Busy"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalog.searches.size() == 2; }, 2000));
    answer(catalog.searches[1], hits({hit("e9", "Gala 2"), hit("e8", "Gala")}));
    // Attempts 2 up to searchAttempts minus 1 are answered empty, and the dialog stays open until
    // the last of them has been answered.
    for (qsizetype attempt = 2; attempt < CreateAlbumViewModel::searchAttempts; ++attempt) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return catalog.searches.size() == attempt + 1; }, 2000));
        EXPECT_FALSE(dialog->isClosed());
        answer(catalog.searches[attempt], hits({}));
    }
    EXPECT_EQ(result(), (CreateAlbumViewModel::Created{.name = u"Gala"_s}));
    // Three intervals' wait shows that no further search starts after the attempts run out.
    QTest::qWait(60);
    EXPECT_EQ(catalog.searches.size(), CreateAlbumViewModel::searchAttempts);
}

TEST_F(CreateAlbumDialogTest, AFailedCreationKeepsTheDialogAndSaysWhy) {
    struct Case {
        const char* name;
        ApiResponse<QString> response;
        QString shown;
    };
    // A success whose id trims to nothing is handled like a failure, with the generic text.
    const Case cases[] = {
        {"server's text", failure<QString>(u"Album limit reached"_s), u"Album limit reached"_s},
        {"no text", failure<QString>(std::nullopt), u"Failed to create album."_s},
        {"success without an id", ApiResponse<QString>::success(200, u"  "_s),
         u"Failed to create album."_s},
    };
    // The name is set once and every case saves it again, so each case also checks that the field
    // kept it.
    host.setText(u"albumNameField"_s, u"Gala"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.click(u"createAlbumSave"_s);
        // last() is the call made by this case's click.
        answer(catalog.albumsCreated.last(), c.response);
        EXPECT_FALSE(dialog->isClosed());
        EXPECT_TRUE(host.enabled(u"createAlbumSave"_s));
        EXPECT_EQ(host.text(u"albumNameField"_s), u"Gala"_s);
        EXPECT_TRUE(host.visible(u"albumMessageText"_s));
        EXPECT_EQ(host.text(u"albumMessageText"_s), c.shown);
    }
    // No failed creation reaches the follow-up search.
    EXPECT_TRUE(catalog.searches.isEmpty());
}

TEST_F(CreateAlbumDialogTest, ClosingWhileItWaitsStopsTheSearches) {
    host.setText(u"albumNameField"_s, u"Gala"_s);
    host.click(u"createAlbumSave"_s);
    answer(catalog.albumsCreated[0], ApiResponse<QString>::success(200, u"e9"_s));
    answer(catalog.searches[0], hits({}));
    // A click outside the dialog closes it, also while it submits.
    host.clickAt(QPointF(5, 5));
    EXPECT_FALSE(result().has_value());
    // After the close, the 20 ms retry must not fire again, and 100 ms would leave room for
    // several more.
    QTest::qWait(100);
    EXPECT_EQ(catalog.searches.size(), 1);
}

TEST_F(CreateAlbumDialogTest, TheCalendarPicksTheDateBelowTheField) {
    QQuickItem* field = host.find(u"albumDateField"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(host.property(u"albumDateIcon"_s, "name").toString(), u"calendar"_s);
    host.click(u"albumDateField"_s);
    ASSERT_TRUE(dialog->calendarOpen());
    // The icon follows calendarOpen, switching between the two names.
    EXPECT_EQ(host.property(u"albumDateIcon"_s, "name").toString(), u"arrow-up"_s);
    // The card hangs from the field's bottom edge, as wide as the field, also after a resize.
    const auto expectBelowField = [&] {
        QQuickItem* card = host.find(u"calendarCard"_s);
        ASSERT_NE(card, nullptr);
        const QRectF fieldRect = test::QmlHost::sceneRect(*field);
        const QRectF cardRect = test::QmlHost::sceneRect(*card);
        EXPECT_NEAR(cardRect.top(), fieldRect.bottom(), 1.0);
        EXPECT_NEAR(cardRect.left(), fieldRect.left(), 1.0);
        EXPECT_NEAR(cardRect.width(), fieldRect.width(), 1.0);
    };
    expectBelowField();
    // The card's position is checked again after a resize, to show it is bound to the field and
    // not placed once.
    host.window().resize(700, 600);
    host.settle();
    expectBelowField();

    // Tapping the field again closes it; a day picked on it becomes the date.
    host.click(u"albumDateField"_s);
    EXPECT_FALSE(dialog->calendarOpen());
    host.click(u"albumDateField"_s);
    ASSERT_TRUE(dialog->calendarOpen());
    host.click(u"calendarDay:5"_s);
    EXPECT_FALSE(dialog->calendarOpen());
    const QDate today = QDate::currentDate();
    // Day 5 is counted in the current month, so the expected date is built from today's year and
    // month.
    const QDate picked(today.year(), today.month(), 5);
    EXPECT_EQ(host.text(u"albumDateText"_s), CreateAlbumViewModel::displayDate(picked));
    EXPECT_FALSE(dialog->isClosed()) << "a tap on the card does not close the dialog";

    host.setText(u"albumNameField"_s, u"Gala"_s);
    host.click(u"createAlbumSave"_s);
    ASSERT_EQ(catalog.albumsCreated.size(), 1);
    EXPECT_EQ(catalog.albumsCreated[0].extra, CreateAlbumViewModel::eventDateText(picked));
}

TEST(CreateAlbumDates, AreShownInEnglishAndSentAsLocalMidnightInUtc) {
    EXPECT_EQ(CreateAlbumViewModel::displayDate(QDate(2025, 3, 5)), u"Mar 5, 2025"_s);
    EXPECT_EQ(CreateAlbumViewModel::displayDate(QDate(2024, 12, 31)), u"Dec 31, 2024"_s);

    // TZ is saved and restored so later tests keep the process's zone, and tzset makes the C
    // library reread it after each change.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "Asia/Singapore");
    tzset();
    // Singapore is eight hours ahead of UTC, so local midnight falls at 16:00 UTC on the previous
    // day. New York in standard time is five hours behind, so midnight is 05:00 UTC on the same
    // day.
    EXPECT_EQ(CreateAlbumViewModel::eventDateText(QDate(2025, 3, 5)), u"2025-03-04T16:00:00Z"_s);
    qputenv("TZ", "America/New_York");
    tzset();
    EXPECT_EQ(CreateAlbumViewModel::eventDateText(QDate(2025, 3, 5)), u"2025-03-05T05:00:00Z"_s);
    if (previous.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
}

// The picker's entry loop: "Create album" closes the picker, and whatever the create-album
// dialog ends with, a fresh picker follows that fetches the first page again.
TEST(AlbumPickerLauncherTest, CreateAlbumHandsOverAndComesBackToAFreshPicker) {
    test::ScriptedAlbumCatalog catalog;
    AlbumPickerLauncher launcher(catalog);
    std::optional<std::optional<AlbumSelection>> chosen;
    // The coroutine is detached so show() can run across the event loop while the test drives it.
    // chosen stays empty until show returns, and its inner optional tells a selection from none.
    [](AlbumPickerLauncher& shown, std::optional<std::optional<AlbumSelection>>& out)
        -> Task<void> { out = co_await shown.show(u"s1"_s); }(launcher, chosen).detach();
    AlbumPickerViewModel* first = launcher.picker();
    ASSERT_NE(first, nullptr);
    // Only one of picker() and createAlbum() is set at a time, as the checks below show at each
    // step.
    EXPECT_EQ(launcher.createAlbum(), nullptr);
    ASSERT_EQ(catalog.listings.size(), 1);

    first->requestCreateAlbum();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.createAlbum() != nullptr; }, 1000));
    EXPECT_EQ(launcher.picker(), nullptr);
    // Cancelling the create dialog still brings a new picker back.
    launcher.createAlbum()->cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.picker() != nullptr; }, 1000));
    EXPECT_EQ(launcher.createAlbum(), nullptr);
    ASSERT_EQ(catalog.listings.size(), 2) << "the new picker fetches the first page again";

    // Completed without answer(), because no QML host is loaded here; the test polls canSave
    // instead.
    catalog.listings[1].answer.complete(page({album("e1", "Wedding", {section("s1", "Main")})}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.picker()->canSave(); }, 1000))
        << "the same section is preselected";
    launcher.picker()->save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 1000));
    ASSERT_TRUE(chosen->has_value());
    EXPECT_EQ((*chosen)->eventId, u"e1"_s);
    // Saving ends show(), and the launcher then holds no picker.
    EXPECT_EQ(launcher.picker(), nullptr);
    EXPECT_FALSE(launcher.isShowing());
}

} // namespace
} // namespace zorvek
