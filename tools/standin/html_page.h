#pragma once

#include <QString>

namespace zorvek::standin {

// A complete UTF-8 HTML document in the stand-in's plain style. `title` is text (escaped here);
// `bodyHtml` is markup that the caller has already escaped where it inserts values.
QString htmlPage(const QString& title, const QString& bodyHtml);

// Escapes &, <, > and " for element content and double-quoted attributes.
QString escapeHtml(const QString& text);

} // namespace zorvek::standin
