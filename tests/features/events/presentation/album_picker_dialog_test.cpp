/*
 * Drives the album picker's QML dialog end to end. Each test opens an AlbumPickerViewModel in a
 * window of its own, answers the scripted catalog's recorded calls one at a time, and checks what
 * the view shows and how the picker ended. The fixture's helpers share the catalog, the current
 * picker and the QML host. open() must run before any helper that touches picker or the loaded
 * items, and answer() only after the call it completes has been recorded in one of the catalog's
 * lists. Paging is driven through the list's contentY and searching through the text field, and
 * the outcome is read from the picker's future once it has closed.
 */
#include "core/async/sync_wait.h"
#include "features/events/presentation/album_picker_view_model.h"
#include "scripted_album_catalog.h"
#include "support_ui/qml_host.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace zorvek {
namespace {

using namespace Qt::StringLiterals;
using test::album;
using test::failure;
using test::hit;
using test::hits;
using test::page;
using test::section;

// The picker's dialog in a window of its own, on a catalog the test answers by hand.
class AlbumPickerDialogTest : public ::testing::Test {
protected:
    void open(const QString& preselectedSectionId = {}) {
        // The window on show goes before the model it shows.
        auto next = std::make_unique<AlbumPickerViewModel>(catalog, preselectedSectionId);
        // The required viewModel property is filled from the initial-property map, so the dialog
        // is bound to next before it first lays out.
        host.load("import QtQuick\nimport Zorvek\n"
                  "Window {\n"
                  "    id: host\n"
                  "    required property AlbumPickerViewModel viewModel\n"
                  "    width: 900; height: 700; visible: true\n"
                  "    AlbumPickerDialog { viewModel: host.viewModel }\n"
                  "}\n",
                  {{u"viewModel"_s, QVariant::fromValue(next.get())}});
        // Replacing picker only here keeps any previous picker alive until host.load has run for
        // the new window; FailuresShowTheirTextsInRed calls open() once per case.
        picker = std::move(next);
    }

    // Completes the catalog's call and lets the picker apply it.
    template <typename Call, typename Response>
    void answer(Call& call, Response response) {
        call.answer.complete(std::move(response));
        // The catalog resumes its caller only from the event loop, so the zero wait and
        // processEvents let the picker's continuation run; settle then lets the QML bindings and
        // layout catch up.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        host.settle();
    }

    void search(const QString& text) {
        // Types through the QML field rather than calling the view model, so the path from the
        // field to the picker is part of what is tested.
        host.setText(u"albumSearchField"_s, text);
        host.settle();
    }

    // How the picker ended; it must have ended already.
    std::optional<AlbumPickerViewModel::Outcome> outcome() {
        // EXPECT rather than ASSERT, because ASSERT only works in functions returning void; the
        // one-second bound keeps a picker that never resolves from hanging the test.
        EXPECT_TRUE(picker->isClosed());
        return syncWait(picker->outcome().future(), std::chrono::seconds(1));
    }

    bool checked(const QString& rowName, const char* checkName) {
        QQuickItem* row = host.find(rowName);
        // A row or check that cannot be found reads as unchecked.
        auto* check = row ? row->findChild<QQuickItem*>(QLatin1String(checkName)) : nullptr;
        // A check counts as shown by its opacity, not by its visibility.
        return check && check->opacity() > 0;
    }

    void scrollToTop() {
        auto* list = host.find(u"albumList"_s);
        ASSERT_NE(list, nullptr);
        // originY rather than 0, because a Flickable's content need not start at zero once
        // delegates above have been added or removed.
        list->setProperty("contentY", list->property("originY"));
        host.settle();
    }

    void scrollToEnd() {
        auto* list = host.find(u"albumList"_s);
        ASSERT_NE(list, nullptr);
        // The last position is contentHeight minus the viewport height, shifted by originY. For
        // example, 1800 px of rows in a 600 px list with origin 0 give contentY 1200.
        const qreal end = list->property("contentHeight").toReal() - list->height() +
                          list->property("originY").toReal();
        list->setProperty("contentY", end);
        host.settle();
    }

    // Builds albums e<from> to e<from+count-1>, each named "Album i" with one section s<i> called
    // "Main". manyAlbums(30, 30) gives e30 to e59, so pages from different calls never share ids.
    static QList<EventSectionModel> manyAlbums(int from, int count) {
        QList<EventSectionModel> albums;
        for (int i = from; i < from + count; ++i) {
            const QByteArray id = "e" + QByteArray::number(i);
            albums << album(id.constData(), ("Album " + QByteArray::number(i)).constData(),
                            {section(("s" + QByteArray::number(i)).constData(), "Main")});
        }
        return albums;
    }

    // Members are destroyed in reverse order: host first, then picker, then catalog. The window
    // goes before the model it binds to, and the model before the catalog it was built on.
    test::ScriptedAlbumCatalog catalog;
    std::unique_ptr<AlbumPickerViewModel> picker;
    test::QmlHost host;
};

TEST_F(AlbumPickerDialogTest, TheFirstPageOpensAtThePreselectedSection) {
    // The picker asks for the first page as soon as it is built, so one listing is recorded before
    // any answer.
    open(u"s3"_s);
    EXPECT_EQ(host.text(u"albumPickerHeading"_s), u"Select album"_s);
    EXPECT_TRUE(host.visible(u"albumPickerSpinner"_s)) << "the first page is on its way";
    EXPECT_FALSE(host.visible(u"albumList"_s));
    ASSERT_EQ(catalog.listings.size(), 1);
    EXPECT_EQ(catalog.listings[0].argument, QString()) << "the first page has no cursor";

    // s3 belongs to e2, the second album, so only e2 is expanded and shows both its album check
    // and its section check.
    answer(catalog.listings[0],
           page({album("e1", "Wedding", {section("s1", "Ceremony")}),
                 album("e2", "Portraits", {section("s2", "Studio"), section("s3", "Garden")}),
                 album("e3", "Empty")}));
    EXPECT_FALSE(host.visible(u"albumPickerSpinner"_s));
    EXPECT_TRUE(host.visible(u"createAlbumButton"_s));
    EXPECT_TRUE(host.visible(u"album:e1"_s));
    EXPECT_FALSE(host.visible(u"section:s1"_s)) << "albums start collapsed";
    EXPECT_TRUE(host.visible(u"section:s3"_s)) << "the preselected section's album is open";
    EXPECT_TRUE(checked(u"section:s3"_s, "sectionCheck"));
    EXPECT_FALSE(checked(u"section:s2"_s, "sectionCheck"));
    EXPECT_TRUE(checked(u"album:e2"_s, "albumCheck"));
    EXPECT_FALSE(checked(u"album:e1"_s, "albumCheck"));
    EXPECT_TRUE(host.enabled(u"pickerSave"_s));

    // Albums open and close by their row; one without sections offers only "Add section".
    host.click(u"album:e3"_s);
    EXPECT_TRUE(host.visible(u"addSection:e3"_s));
    host.click(u"album:e1"_s);
    host.click(u"section:s1"_s);
    EXPECT_TRUE(checked(u"section:s1"_s, "sectionCheck"));
    EXPECT_FALSE(checked(u"section:s3"_s, "sectionCheck")) << "one selection at a time";
    EXPECT_FALSE(checked(u"album:e2"_s, "albumCheck"));
    host.click(u"section:s1"_s);
    EXPECT_TRUE(checked(u"section:s1"_s, "sectionCheck")) << "tapping again keeps it";
    // Collapsing e1 hides s1 without clearing the selection, which the save below still returns.
    host.click(u"album:e1"_s);
    EXPECT_FALSE(host.visible(u"section:s1"_s));

    host.click(u"pickerSave"_s);
    const auto chosen = outcome();
    ASSERT_TRUE(chosen.has_value());
    // The selection carries the album's name and id together with the whole section summary, all
    // taken from the answered page.
    EXPECT_EQ(std::get<AlbumSelection>(*chosen),
              (AlbumSelection{.albumName = u"Wedding"_s,
                              .eventId = u"e1"_s,
                              .section = section("s1", "Ceremony")}));
}

TEST_F(AlbumPickerDialogTest, APreselectionBeyondTheFirstPageSelectsNothing) {
    open(u"s9"_s);
    // s9 is on no album of this page, and the page names a next cursor, yet nothing more is
    // fetched until the list scrolls.
    answer(catalog.listings[0], page({album("e1", "Wedding", {section("s1", "Ceremony")})},
                                     u"https://gw/api/v3/events/sections?page=2"_s));
    EXPECT_FALSE(host.enabled(u"pickerSave"_s));
    // The list is too short to scroll: no scroll change, so no second page.
    QTest::qWait(50);
    EXPECT_EQ(catalog.listings.size(), 1);

    host.click(u"pickerCancel"_s);
    EXPECT_FALSE(outcome().has_value());
}

TEST_F(AlbumPickerDialogTest, ScrollingPagesOnePageAtATimeAndRetriesAFailedPage) {
    open();
    // Thirty rows overflow the 700 px window, so scrolling to the end can request the cursor given
    // as next.
    answer(catalog.listings[0], page(manyAlbums(0, 30), u"/x?cursor=c2"_s));
    QAbstractItemModel* model = picker->albums();
    // The spies start after the first page, so they only see what later pages do to the model.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);

    scrollToEnd();
    ASSERT_EQ(catalog.listings.size(), 2);
    EXPECT_EQ(catalog.listings[1].argument, u"/x?cursor=c2"_s);
    EXPECT_TRUE(host.visible(u"albumLoadingMore"_s));
    scrollToEnd();
    EXPECT_EQ(catalog.listings.size(), 2) << "one page request at a time";

    // A failed page changes nothing and is asked for again by the next scroll.
    answer(catalog.listings[1], failure<EventsSectionsData>(u"Timeout"_s));
    EXPECT_FALSE(host.visible(u"albumLoadingMore"_s));
    EXPECT_FALSE(host.visible(u"albumPickerError"_s));
    EXPECT_EQ(model->rowCount(), 30);
    auto* list = host.find(u"albumList"_s);
    // A one-pixel move counts as a scroll change, which is what triggers a page request. The list
    // is still at the end, so the same cursor is requested again.
    list->setProperty("contentY", list->property("contentY").toReal() - 1);
    host.settle();
    ASSERT_EQ(catalog.listings.size(), 3);
    EXPECT_EQ(catalog.listings[2].argument, u"/x?cursor=c2"_s);

    answer(catalog.listings[2], page(manyAlbums(30, 30)));
    EXPECT_EQ(model->rowCount(), 60);
    ASSERT_EQ(inserts.size(), 1);
    // rowsInserted carries parent, first and last, so arguments 1 and 2 are the first and last new
    // rows, 30 and 59.
    EXPECT_EQ(inserts[0][1].toInt(), 30) << "the page is appended as rows";
    EXPECT_EQ(inserts[0][2].toInt(), 59);
    EXPECT_EQ(resets.size(), 0);
    scrollToEnd();
    EXPECT_EQ(catalog.listings.size(), 3) << "an empty next cursor ends the paging";

    // No paging while a query is typed.
    picker->setSearchText(u"w"_s);
    // Calls scrolled directly, bypassing the QML list; with search text set, even this does not
    // page.
    picker->scrolled(100, 100);
    EXPECT_EQ(catalog.listings.size(), 3);
}

TEST_F(AlbumPickerDialogTest, TypingSearchesOnceForTheLastTextAndDropsStaleAnswers) {
    open();
    answer(catalog.listings[0], page({album("e1", "Portraits", {section("s1", "Studio")})}));

    search(u"wed"_s);
    EXPECT_TRUE(host.visible(u"albumPickerSpinner"_s)) << "searching shows at once";
    search(u"wedd"_s);
    search(u"wedding"_s);
    // The search runs only after the debounce delay, so the test waits for the first search and
    // then for a further searchDelayMs plus a margin, to be sure no second one follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catalog.searches.isEmpty(); }, 2000));
    QTest::qWait(AlbumPickerViewModel::searchDelayMs + 100);
    ASSERT_EQ(catalog.searches.size(), 1) << "one search, for the text typed last";
    EXPECT_EQ(catalog.searches[0].argument, u"wedding"_s);

    // A later query makes the pending answer stale: it is dropped and the spinner stays.
    search(u"  party "_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return catalog.searches.size() == 2; }, 2000));
    EXPECT_EQ(catalog.searches[1].argument, u"party"_s) << "the query is trimmed";
    answer(catalog.searches[0], hits({hit("e7", "Wedding", {section("s7", "Vows")})}));
    EXPECT_TRUE(host.visible(u"albumPickerSpinner"_s));
    EXPECT_EQ(picker->albums()->rowCount(), 0);

    answer(catalog.searches[1], hits({hit("e8", "Party", {section("s8", "Dance")}),
                                      hit("e1", "Portraits", {section("s1", "Studio")})}));
    // Search results replace the listing, and e7 from the stale answer never appears.
    EXPECT_FALSE(host.visible(u"albumPickerSpinner"_s));
    EXPECT_TRUE(host.visible(u"section:s8"_s)) << "every hit opens with its sections";
    EXPECT_FALSE(host.visible(u"album:e7"_s));

    // Emptying the field shows the listing again at once, without a request, and keeps the
    // albums the search opened open.
    host.click(u"albumSearchCancel"_s);
    EXPECT_EQ(host.text(u"albumSearchField"_s), QString());
    EXPECT_FALSE(host.visible(u"albumSearchCancel"_s));
    EXPECT_FALSE(host.visible(u"albumPickerSpinner"_s));
    EXPECT_TRUE(host.visible(u"section:s1"_s));
    EXPECT_EQ(catalog.listings.size(), 1);
    EXPECT_EQ(catalog.searches.size(), 2);
}

TEST_F(AlbumPickerDialogTest, SpacesAloneShowCancelButKeepTheListing) {
    open();
    answer(catalog.listings[0], page({album("e1", "Portraits")}));
    // Whitespace-only text is enough to show the cancel button but trims to nothing, so no request
    // is made even after the delay.
    search(u"   "_s);
    EXPECT_TRUE(host.visible(u"albumSearchCancel"_s));
    EXPECT_TRUE(host.visible(u"album:e1"_s));
    QTest::qWait(AlbumPickerViewModel::searchDelayMs + 100);
    EXPECT_TRUE(catalog.searches.isEmpty());
}

TEST_F(AlbumPickerDialogTest, FailuresShowTheirTextsInRed) {
    struct Case {
        const char* name;
        bool search;
        std::optional<QString> message;
        QString shown;
    };
    // The fallback texts show only when the failure carries no message of its own.
    const Case cases[] = {
        {"first page, server's text", false, u"Service unavailable"_s, u"Service unavailable"_s},
        {"first page, no text", false, std::nullopt, u"Failed to load albums."_s},
        {"search, server's text", true, u"Bad query"_s, u"Bad query"_s},
        {"search, no text", true, std::nullopt, u"Failed to search albums."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the recorded calls makes index 0 refer to the new picker's calls in each case.
        catalog.listings.clear();
        catalog.searches.clear();
        open();
        if (c.search) {
            answer(catalog.listings[0], page({album("e1", "Portraits")}));
            search(u"x"_s);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !catalog.searches.isEmpty(); }, 2000));
            answer(catalog.searches[0], failure<QList<EventSearchModel>>(c.message));
        } else {
            answer(catalog.listings[0], failure<EventsSectionsData>(c.message));
        }
        EXPECT_TRUE(host.visible(u"albumPickerError"_s));
        EXPECT_EQ(host.text(u"albumPickerError"_s), c.shown);
        EXPECT_EQ(host.property(u"albumPickerError"_s, "color").value<QColor>(),
                  QColor(0xD3, 0x2F, 0x2F));
        EXPECT_FALSE(host.visible(u"createAlbumButton"_s));
    }
}

TEST_F(AlbumPickerDialogTest, AddingASectionReloadsTheListing) {
    open(u"s1"_s);
    // A second page is requested first, so the test can show later that its late answer is ignored
    // after the reload.
    answer(catalog.listings[0], page(manyAlbums(0, 30), u"?p=2"_s));
    scrollToEnd();
    ASSERT_EQ(catalog.listings.size(), 2) << "a following page is on its way";

    // Scrolling back puts e0's row on screen so it can be clicked.
    scrollToTop();
    host.click(u"album:e0"_s);
    host.click(u"addSection:e0"_s);
    EXPECT_TRUE(host.visible(u"addSectionPage"_s));
    EXPECT_FALSE(host.visible(u"albumPage"_s));
    EXPECT_EQ(host.text(u"addSectionHeading"_s), u"Add section"_s);
    EXPECT_FALSE(host.enabled(u"addSectionSave"_s));
    host.setText(u"sectionNameField"_s, u"   "_s);
    host.settle();
    EXPECT_FALSE(host.enabled(u"addSectionSave"_s)) << "spaces are no name";
    // Name and description are trimmed when sent, while the field keeps what was typed, as checked
    // after the failure.
    host.setText(u"sectionNameField"_s, u" Reception "_s);
    host.setText(u"sectionDescriptionField"_s, u"  "_s);
    host.settle();
    host.click(u"addSectionSave"_s);
    ASSERT_EQ(catalog.sectionsCreated.size(), 1);
    EXPECT_EQ(catalog.sectionsCreated[0].eventId, u"e0"_s);
    EXPECT_EQ(catalog.sectionsCreated[0].argument, u"Reception"_s);
    EXPECT_EQ(catalog.sectionsCreated[0].extra, std::nullopt) << "a blank description is none";
    // Both buttons are disabled while the request is out, so a second click cannot send another
    // create.
    EXPECT_FALSE(host.enabled(u"addSectionSave"_s));
    EXPECT_FALSE(host.enabled(u"addSectionCancel"_s));

    // A failure keeps the page and what was typed, and says so at the bottom of the window.
    answer(catalog.sectionsCreated[0], failure<QString>(std::nullopt));
    EXPECT_TRUE(host.visible(u"addSectionPage"_s));
    EXPECT_EQ(host.text(u"sectionNameField"_s), u" Reception "_s);
    EXPECT_TRUE(host.enabled(u"addSectionSave"_s));
    EXPECT_TRUE(host.visible(u"albumMessageText"_s));
    EXPECT_EQ(host.text(u"albumMessageText"_s), u"Failed to create section."_s);

    host.setText(u"sectionDescriptionField"_s, u" Evening "_s);
    host.click(u"addSectionSave"_s);
    ASSERT_EQ(catalog.sectionsCreated.size(), 2);
    EXPECT_EQ(catalog.sectionsCreated[1].extra, u"Evening"_s);
    // On success the dialog returns to the album page and reloads from an empty cursor. This makes
    // it the third listing call, after the first page and the still-pending second.
    answer(catalog.sectionsCreated[1], ApiResponse<QString>::success(201, u"s-new"_s));
    EXPECT_TRUE(host.visible(u"albumPage"_s));
    EXPECT_TRUE(host.visible(u"albumPickerSpinner"_s));
    ASSERT_EQ(catalog.listings.size(), 3) << "the listing starts again";
    EXPECT_EQ(catalog.listings[2].argument, QString());

    // The page asked for before the reload is not appended to the new listing.
    answer(catalog.listings[1], page(manyAlbums(100, 5)));
    answer(catalog.listings[2],
           page({album("e0", "Album 0", {section("s0", "Main"), section("s-new", "Reception")}),
                 album("e1", "Album 1", {section("s1", "Main")})}));
    // Only the two reloaded albums remain; the five from the stale page were not added.
    EXPECT_EQ(picker->albums()->rowCount(), 2);
    EXPECT_TRUE(checked(u"section:s1"_s, "sectionCheck")) << "the preselection applies again";
    EXPECT_FALSE(checked(u"section:s-new"_s, "sectionCheck"));
}

TEST_F(AlbumPickerDialogTest, CreateAlbumEndsThePickerWithItsRequest) {
    open();
    // An empty page shows the no-albums text, and the create button then ends the picker with
    // CreateAlbumRequested rather than a selection.
    answer(catalog.listings[0], page({}));
    EXPECT_TRUE(host.visible(u"noAlbumsText"_s));
    EXPECT_EQ(host.text(u"noAlbumsText"_s), u"No albums found."_s);
    host.click(u"createAlbumButton"_s);
    const auto ended = outcome();
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(std::holds_alternative<AlbumPickerViewModel::CreateAlbumRequested>(*ended));
}

} // namespace
} // namespace zorvek
