#pragma once

#include <QString>

namespace zorvek::screenshots {

class ScreenshotSession;

// The update dialog's states on the signed-in dashboard, with the stand-in offering a newer build
// through its admin interface (from `configFile`'s "stack" section): the offer, a failed download
// with Retry, a download with a known length and one without (the indeterminate bar). The
// installer's signature is withheld for the run, so no download ends in a started installer and
// the window stays. Puts the stand-in's release and installer back as they were. False at the
// first state that did not come up.
bool updateDialogStates(ScreenshotSession& session, const QString& configFile);

} // namespace zorvek::screenshots
