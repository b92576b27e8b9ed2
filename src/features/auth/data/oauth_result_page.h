#pragma once

#include <QByteArray>
#include <QString>

namespace zorvek {

// "&", "<", ">" and "\"" as HTML entities, in that order, so that a message is shown literally.
QString escapeHtml(const QString& text);

// The complete page the loopback listener answers the browser with: the brand mark (the
// application icon embedded as a data address) at the top left, the title as the heading and the
// message below it, in a 458 px column centred both ways. Title and message are escaped.
QByteArray oauthPage(const QString& message, const QString& title);

// "You’re logged in" / "You can close this tab and return to the app."
QByteArray oauthSuccessPage();

} // namespace zorvek
