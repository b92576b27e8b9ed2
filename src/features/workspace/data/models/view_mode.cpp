/*
 * Maps ViewMode to and from its stored text; only the exact text "grid" reads back as grid.
 */
#include "features/workspace/data/models/view_mode.h"

namespace zorvek {

ViewMode viewModeFromText(const QString& text) {
    return text == QLatin1String("grid") ? ViewMode::grid : ViewMode::list;
}

QString viewModeText(ViewMode mode) {
    return mode == ViewMode::grid ? QStringLiteral("grid") : QStringLiteral("list");
}

} // namespace zorvek
