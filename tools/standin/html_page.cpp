#include "html_page.h"

namespace zorvek::standin {

QString escapeHtml(const QString& text) {
    return text.toHtmlEscaped();
}

QString htmlPage(const QString& title, const QString& bodyHtml) {
    // A function-local static, so the stylesheet string is built once and shared by every page.
    static const QString style = QStringLiteral(
        "body{font-family:Helvetica,Arial,sans-serif;color:#1C1B1F;max-width:640px;"
        "margin:40px auto;padding:0 16px;line-height:1.5}"
        "h1{font-size:22px;font-weight:500}"
        "a.button,button{display:block;width:100%;text-align:left;padding:12px 16px;"
        "margin:8px 0;border:1px solid #d0d0d0;border-radius:8px;background:#fff;"
        "color:#1C1B1F;text-decoration:none;font-size:15px;cursor:pointer}"
        "a.button:hover,button:hover{background:#f4f4f4}"
        ".muted{color:#666;font-size:13px}"
        "table{border-collapse:collapse;width:100%}"
        "td,th{border-bottom:1px solid #eee;padding:6px;text-align:left;font-size:14px}");
    // The three-argument arg() fills %1, %2 and %3 in one pass, so a "%2" inside the title is not
    // expanded again; the body goes in as given, unescaped.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                          "<meta name=\"viewport\" content=\"width=device-width, "
                          "initial-scale=1\"><title>%1</title><style>%2</style></head>"
                          "<body>%3</body></html>\n")
        .arg(escapeHtml(title), style, bodyHtml);
}

} // namespace zorvek::standin
