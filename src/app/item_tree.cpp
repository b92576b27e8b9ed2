/*
 * Searches depth first over childItems(), checking each node before its children, so a match
 * higher up or earlier among siblings wins.
 */
#include "app/item_tree.h"

#include <QQuickItem>

namespace zorvek {

QQuickItem* findItemInTree(QQuickItem* root, const QString& name) {
    if (root == nullptr || root->objectName() == name)
        return root;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children)
        if (QQuickItem* found = findItemInTree(child, name))
            return found;
    return nullptr;
}

} // namespace zorvek
