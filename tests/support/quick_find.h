#pragma once
// Finding shown items of a window by objectName, popups included.

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

namespace quorvel::test {

// The first shown item below `item` (itself included) with that objectName.
inline QQuickItem *findShownBelow(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findShownBelow(child, name))
            return found;
    }
    return nullptr;
}

// Popups live on the window's overlay, beside the content item.
inline QQuickItem *findShown(QQuickWindow *window, const QString &name)
{
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return findShownBelow(root, name);
}

} // namespace quorvel::test
