/*
 * Drives the album panel and its dialogs through a ScreenshotSession by object names and saves a
 * PNG at each state. Every helper returns false at the first item that does not show or click that
 * fails, and the chain uses short-circuit evaluation, so a step runs only after the steps before
 * it have succeeded. Each step leaves the picker where the next one expects it, so their order
 * matters. The watcher's state for the tab on show is polled through the session's container.
 */
#include "panel_screenshots.h"

#include "core/logging/log.h"
#include "features/watcher/controller/watcher_controller.h"
#include "features/watcher/data/preset_file_dialogs.h"
#include "screenshot_session.h"

#include <QDir>
#include <QQuickItem>

#include <algorithm>

namespace zorvek::screenshots {
namespace {

using namespace Qt::StringLiterals;

// Prefixed with "album:" or "section:", these ids form the object names of the picker's rows.
const QString weddingAlbum = u"evt-demo-wedding-lena-marco"_s;
const QString ceremony = u"sec-demo-wedding-lena-marco-s2"_s;

// Waits for the named item to show; says which one did not.
bool shown(ScreenshotSession& session, const QString& item) {
    if (session.waitForItem(item))
        return true;
    // The caller only sees false, so the missing item is named here.
    consoleLine(u"[screenshots] not shown: "_s + item);
    return false;
}

bool shootWhenShown(ScreenshotSession& session, const QString& item, const QString& name) {
    if (!shown(session, item))
        return false;
    // Lets animations finish so the picture shows the final state.
    session.settle();
    return session.shoot(name);
}

// Scrolls the picker's list so that the named row is on show, then clicks it.
bool clickInList(ScreenshotSession& session, const QString& row) {
    QQuickItem* list = session.find(u"albumList"_s);
    QQuickItem* item = session.find(row);
    if (!list || !item)
        return session.click(row); // says what is missing
    auto* content = list->property("contentItem").value<QQuickItem*>();
    // The row's top in the coordinates of the list's content.
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    const qreal range = list->property("contentHeight").toReal() - list->height();
    const qreal origin = list->property("originY").toReal();
    // The target is 8 pixels above the row, clamped to the scrollable range. For example, with
    // contentHeight 1000, height 400 and originY 0, a row at 900 asks for 892 and gets 600.
    // Content shorter than the list gives a negative range, treated as 0, so contentY stays at
    // originY.
    list->setProperty("contentY", std::clamp(top - 8, origin, origin + std::max(range, 0.0)));
    // Gives the list time to move before click reads the row's position.
    session.settle(100);
    return session.click(row);
}

// The id of the tab on show, read from its album panel's model.
QString activeTabId(ScreenshotSession& session) {
    QQuickItem* panel = session.find(u"albumPickerPanel"_s);
    QObject* model = panel ? panel->property("panel").value<QObject*>() : nullptr;
    // Empty when the panel or its model is not there.
    return model ? model->property("tabId").toString() : QString();
}

bool pickerStates(ScreenshotSession& session) {
    if (!session.click(u"onboarding.albumPicker"_s) ||
        !shootWhenShown(session, u"album:"_s + weddingAlbum, u"picker-listing"_s))
        return false;
    if (!clickInList(session, u"album:"_s + weddingAlbum) ||
        !shootWhenShown(session, u"section:"_s + ceremony, u"picker-expanded"_s))
        return false;
    // setText writes the text property directly instead of typing.
    session.setText(u"albumSearchField"_s, u"harbour"_s);
    if (!shootWhenShown(session, u"album:evt-demo-harbour-run"_s, u"picker-search"_s))
        return false;
    // The full listing is back when the wedding album's row shows again.
    if (!session.click(u"albumSearchCancel"_s) || !shown(session, u"album:"_s + weddingAlbum))
        return false;
    if (!clickInList(session, u"addSection:"_s + weddingAlbum) ||
        !shown(session, u"addSectionPage"_s))
        return false;
    session.setText(u"sectionNameField"_s, u"Speeches"_s);
    session.setText(u"sectionDescriptionField"_s, u"Toasts after dinner"_s);
    return shootWhenShown(session, u"addSectionPage"_s, u"picker-add-section"_s) &&
           session.click(u"addSectionCancel"_s) && shown(session, u"albumPage"_s);
}

// From the picker to the create-album dialog and, cancelled, back to a fresh picker.
bool createAlbumState(ScreenshotSession& session) {
    if (!session.click(u"createAlbumButton"_s) || !shown(session, u"createAlbumHeading"_s))
        return false;
    session.setText(u"albumNameField"_s, u"Summer Fair 2025"_s);
    // The date field opens a calendar, and its day 14 is chosen.
    if (!session.click(u"albumDateField"_s) || !shown(session, u"calendarDay:14"_s) ||
        !session.click(u"calendarDay:14"_s))
        return false;
    return shootWhenShown(session, u"albumDateText"_s, u"create-album"_s) &&
           session.click(u"createAlbumCancel"_s) && shown(session, u"album:"_s + weddingAlbum);
}

bool chooseCeremony(ScreenshotSession& session) {
    // The picker counts as closed once its heading can no longer be found.
    return clickInList(session, u"album:"_s + weddingAlbum) &&
           shown(session, u"section:"_s + ceremony) &&
           clickInList(session, u"section:"_s + ceremony) && session.click(u"pickerSave"_s) &&
           session.waitFor([&] { return session.find(u"albumPickerHeading"_s) == nullptr; });
}

// The watch folder comes from the folder chooser, as the panel's field would ask it.
bool panelWithFolder(ScreenshotSession& session) {
    const QString folder = session.scratch(u"Pictures/Lena & Marco"_s);
    QDir().mkpath(folder);
    // The chooser answers with this folder without showing a dialog.
    PresetFileDialogs dialogs({}, QDir::toNativeSeparators(folder));
    session.container().provideFileDialogs(&dialogs);
    // Done once the watcher of the tab on show reports a watched folder.
    const bool chosen = session.click(u"onboarding.watchFolder"_s) && session.waitFor([&] {
        const std::shared_ptr<WatcherController> watcher =
            session.container().watcher(activeTabId(session));
        const WatcherState* state = watcher->state().value();
        return state && state->watchedFolder.has_value();
    });
    // Unset before `dialogs` goes out of scope, since the container was given its address.
    session.container().provideFileDialogs(nullptr);
    return chosen && shootWhenShown(session, u"albumPickerPanel"_s, u"panel-album-and-folder"_s);
}

} // namespace

bool albumPanelStates(ScreenshotSession& session) {
    if (!shootWhenShown(session, u"onboarding.albumPicker"_s, u"panel-without-album"_s) ||
        !pickerStates(session) || !createAlbumState(session) || !chooseCeremony(session) ||
        !panelWithFolder(session))
        return false;
    // Read once, so every poll below asks the same tab's watcher.
    const QString tabId = activeTabId(session);
    return session.click(u"onboarding.startUpload"_s) && session.waitFor([&] {
        const WatcherState* state = session.container().watcher(tabId)->state().value();
        return state && state->isWatching;
    }) && shootWhenShown(session, u"onboarding.startUpload"_s, u"panel-watching"_s);
}

} // namespace zorvek::screenshots
