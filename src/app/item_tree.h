#pragma once

#include <QString>

class QQuickItem;

namespace zorvek {

// The first item whose objectName is `name` at or below `root`, depth first, or nullptr. Walks
// the item tree, where the delegates of views and repeaters hang (they are not QObject children
// of the view), for tools and tests that drive the window by object names.
QQuickItem* findItemInTree(QQuickItem* root, const QString& name);

} // namespace zorvek
