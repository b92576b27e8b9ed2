/*
 * Builds the HTML page that the loopback listener sends back to the browser at the end of an OAuth
 * redirect. oauthPage fills one template with the escaped title and message and with the app icon,
 * read from the Qt resources as base64, and returns the page as UTF-8 bytes. oauthSuccessPage is
 * its fixed success form.
 */
#include "features/auth/data/oauth_result_page.h"

#include <QFile>

namespace zorvek {

namespace {

// The icon's base64 text, read once per run on first use. The resource is built into the core
// library from the same SVG as the window's icon.
const QString& appIconBase64() {
    // The lambda runs once, on the first call. If the resource cannot be opened, the cached result
    // stays an empty string for the rest of the run, and the image's data address then carries no
    // payload.
    static const QString encoded = [] {
        QFile icon(QStringLiteral(":/zorvek-core/icon/app_icon_128.png"));
        if (!icon.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromLatin1(icon.readAll().toBase64());
    }();
    return encoded;
}

} // namespace

QString escapeHtml(const QString& text) {
    QString escaped = text;
    // The ampersand has to go first; replacing it later would turn the "&lt;" made by the next
    // step into "&amp;lt;". For example, "<b>" becomes "&lt;b&gt;". Both escaped values land in
    // element text, not in attributes.
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    escaped.replace(u'"', QStringLiteral("&quot;"));
    return escaped;
}

QByteArray oauthPage(const QString& message, const QString& title) {
    // arg with several arguments substitutes in a single pass, so a "%2" typed inside the title or
    // message is not expanded again. %1 appears twice and both places get the title. The CSS's
    // "100%" is not a placeholder because no digit follows the sign.
    const QString page =
        QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>%1</title>\n"
            "<link rel=\"preconnect\" href=\"https://fonts.googleapis.com\">\n"
            "<link href=\"https://fonts.googleapis.com/css2?family=Roboto:wght@400;500&amp;"
            "display=swap\" rel=\"stylesheet\">\n"
            "<style>\n"
            "html, body { height: 100%; margin: 0; }\n"
            "body { background: #FFFFFF; color: #1C1B1F; font-family: 'Roboto', Helvetica, "
            "Arial, sans-serif; display: flex; align-items: center; justify-content: center; }\n"
            ".brand { position: fixed; left: 20px; top: 20px; display: flex; align-items: "
            "center; gap: 8px; font-size: 16px; font-weight: 500; }\n"
            ".brand img { width: 20px; height: 20px; border-radius: 6px; }\n"
            ".column { width: 458px; max-width: calc(100% - 40px); text-align: center; }\n"
            "h1 { font-size: 16px; font-weight: 500; color: #1C1B1F; margin: 0 0 8px; }\n"
            "p { font-size: 14px; font-weight: 400; color: #1C1B1F; margin: 0; }\n"
            "</style>\n</head>\n<body>\n"
            "<div class=\"brand\"><img src=\"data:image/png;base64,%2\" alt=\"Zorvek\">"
            "<span>Zorvek Uploader</span></div>\n"
            "<div class=\"column\">\n<h1>%1</h1>\n<p>%3</p>\n</div>\n</body>\n</html>\n")
            .arg(escapeHtml(title), appIconBase64(), escapeHtml(message));
    // UTF-8 matches the charset declared in the page's head.
    return page.toUtf8();
}

QByteArray oauthSuccessPage() {
    return oauthPage(QStringLiteral("You can close this tab and return to the app."),
                     QStringLiteral("You\u2019re logged in"));
}

} // namespace zorvek
