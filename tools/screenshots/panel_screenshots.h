#pragma once

namespace zorvek::screenshots {

class ScreenshotSession;

// The album panel's and the album dialogs' states on the tab on show, in the order a user meets
// them: the panel without an album; the picker listing, with an album expanded, searching, and
// on its add-section page; the create-album dialog; the panel with an album and a watch folder;
// and the tab started. Leaves the tab started. False at the first state that did not come up.
bool albumPanelStates(ScreenshotSession& session);

} // namespace zorvek::screenshots
