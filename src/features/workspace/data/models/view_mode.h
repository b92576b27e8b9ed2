#pragma once

#include <QString>

namespace zorvek {

// How the dashboard shows a tab's photos. Kept as text in TabModel and in the store.
enum class ViewMode { grid, list };

// "grid" reads as grid; every other text (an old or damaged value included) reads as list.
ViewMode viewModeFromText(const QString& text);
QString viewModeText(ViewMode mode);

} // namespace zorvek
