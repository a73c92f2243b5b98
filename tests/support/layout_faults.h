#pragma once
// What a person cannot read or reach in a window as it stands: a text or a
// control that lies under another visible item drawn after it (a banner, a
// dialog's button row, another text), that reaches past the window's edges,
// or that a scrolling view cuts. Found from the items' geometry and drawing
// order, so a check costs no picture.
//
// Checked ("the parts"): every visible text with text (its ink, not its
// box) and every visible button or check box. Drawing over a part: a filled
// rectangle, an image or a text that the scene graph draws later, unless it
// belongs to the part (its descendant) or holds it (its ancestor). What a
// clipping ancestor hides is not covered but out of view.
//
// Inside a scrolling view (a Flickable) a part is seen only within the
// view's viewport. As the window stands (a page as it opens), a part the
// viewport's edge cuts in two is a fault: the person sees half a button or
// half a line: a page that holds a little more than its view shows should
// close up to fit. A list (ListView, GridView, or a view the caller names as
// a list of rows) scrolls its rows by design, so a row cut at its edge is
// fine there, as is a text longer than the viewport and anything in a view
// whose content is over a quarter taller than it (large text in a small
// window). In every view a part wholly or partly out of view must lie within
// what the view can scroll to.

#include <QColor>
#include <QPointF>
#include <QUrl>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvel::test {

namespace layout_detail {

struct Drawn {
    QQuickItem *item;
    QRectF rect; // in the scene, cut by the clipping ancestors
    qreal opacity;
};

// The ink of a text in its own coordinates: the laid-out text within its box.
inline QRectF inkOf(QQuickItem *text)
{
    const qreal w = std::min(text->width(), text->property("contentWidth").toReal());
    const qreal h = std::min(text->height(), text->property("contentHeight").toReal());
    const int h_align = text->property("horizontalAlignment").toInt();
    const int v_align = text->property("verticalAlignment").toInt();
    const qreal x = (h_align & Qt::AlignRight) ? text->width() - w : (h_align & Qt::AlignHCenter) ? (text->width() - w) / 2 : 0;
    const qreal y = (v_align & Qt::AlignBottom) ? text->height() - h : (v_align & Qt::AlignVCenter) ? (text->height() - h) / 2 : 0;
    return QRectF(x, y, w, h);
}

inline bool isText(QQuickItem *item)
{
    return item->inherits("QQuickText") && !item->property("text").toString().isEmpty();
}

inline bool isControl(QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton");
}

// Whether the item paints something that hides what lies under it.
inline bool paints(QQuickItem *item)
{
    if (isText(item))
        return true;
    if (item->inherits("QQuickRectangle"))
        return item->property("color").value<QColor>().alpha() > 128;
    if (item->inherits("QQuickImage"))
        return !item->property("source").toUrl().isEmpty();
    return false;
}

inline bool isAncestor(QQuickItem *ancestor, QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

inline QRectF sceneRectOf(QQuickItem *item)
{
    return item->mapRectToScene(isText(item) ? inkOf(item) : QRectF(0, 0, item->width(), item->height()));
}

inline bool within(const QRectF &inner, const QRectF &outer)
{
    return inner.left() >= outer.left() - 1 && inner.right() <= outer.right() + 1 && inner.top() >= outer.top() - 1 &&
           inner.bottom() <= outer.bottom() + 1;
}

// A view whose content is taller than this many viewports has to scroll;
// below it the page is meant to fit.
constexpr qreal kScrollingOverflow = 1.25;

// Why the scrolling views that hold the part do not show it whole, or "".
// Each view judges what its inner views and clipping items leave of it.
inline QString viewFault(QQuickItem *part, const QStringList &lists)
{
    const QRectF full = sceneRectOf(part);
    QRectF shown = full;
    for (QQuickItem *view = part->parentItem(); view; view = view->parentItem()) {
        const QRectF bounds = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
        auto *content = view->inherits("QQuickFlickable") ? view->property("contentItem").value<QQuickItem *>()
                                                          : nullptr;
        if (!content || !isAncestor(content, part)) {
            // Not a view, or a scrollbar or header of one rather than its content.
            if (view->clip())
                shown = shown.intersected(bounds);
            continue;
        }
        const QRectF viewport = bounds;
        if (within(shown, viewport)) {
            shown = shown.intersected(viewport);
            continue;
        }
        // What the view can scroll to, in its content's coordinates.
        const QRectF reach(view->property("originX").toReal(), view->property("originY").toReal(),
                           std::max(view->width(), view->property("contentWidth").toReal()),
                           std::max(view->height(), view->property("contentHeight").toReal()));
        const QRectF inContent = content->mapRectFromScene(shown.isEmpty() ? full : shown);
        const QString name = view->objectName().isEmpty() ? QString::fromLatin1(view->metaObject()->className())
                                                          : view->objectName();
        if (!shown.isEmpty() && !within(inContent, reach))
            return QStringLiteral("lies where %1 cannot scroll to").arg(name);
        // A list's rows, a text longer than the viewport, and the content of
        // a view that holds much more than it shows (large text in a small
        // window) are read by scrolling through them. A view that holds a
        // little more than it shows should have closed up to fit.
        const qreal overflow = reach.height() / std::max<qreal>(1, view->height());
        const bool scrolledThrough = view->inherits("QQuickItemView") || lists.contains(view->objectName()) ||
                                     overflow > kScrollingOverflow || shown.height() > viewport.height() + 1 ||
                                     shown.width() > viewport.width() + 1;
        if (!scrolledThrough && shown.intersects(viewport))
            return QStringLiteral("cut at the edge of %1 (%2,%3 %4x%5 in %6,%7 %8x%9; content %10 high)")
                .arg(name)
                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                .arg(viewport.x()).arg(viewport.y()).arg(viewport.width()).arg(viewport.height())
                .arg(reach.height());
        shown = shown.intersected(viewport);
    }
    return {};
}

// Every visible item in the order the scene graph draws it: an item's
// children of negative z before it, the others after it, by z then in order.
inline void collect(QQuickItem *item, QRectF clip, qreal opacity, std::vector<Drawn> &out)
{
    if (!item->isVisible())
        return;
    opacity *= item->opacity();
    if (opacity < 0.05)
        return;
    const QRectF scene = sceneRectOf(item);
    if (item->clip() || item->inherits("QQuickFlickable"))
        clip = clip.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children) {
        if (child->z() < 0)
            collect(child, clip, opacity, out);
    }
    out.push_back({item, scene.intersected(clip), opacity});
    for (QQuickItem *child : children) {
        if (child->z() >= 0)
            collect(child, clip, opacity, out);
    }
}

inline QString nameOf(QQuickItem *item)
{
    if (isText(item))
        return QStringLiteral("\"%1\"").arg(item->property("text").toString().left(40));
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        if (!p->objectName().isEmpty())
            return QStringLiteral("%1 (%2)").arg(p->objectName(), QString::fromLatin1(item->metaObject()->className()));
    }
    return QString::fromLatin1(item->metaObject()->className());
}

} // namespace layout_detail

// One line for each part that is covered, cut by a scrolling view or reaches
// past the window's edge;
// "" when every part can be seen whole. Overlaps of a pixel or two (rounding,
// anti-aliased edges) do not count.
inline std::string layoutFaults(QQuickWindow *window, const QStringList &lists = {})
{
    using namespace layout_detail;
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    const QRectF windowRect(0, 0, window->width(), window->height());
    std::vector<Drawn> drawn;
    collect(root, windowRect.adjusted(-10000, -10000, 10000, 10000), 1.0, drawn);
    // Under an open dialog only the topmost dialog is read; its dimming
    // layer covers the rest on purpose.
    QQuickItem *topDialog = nullptr;
    for (const Drawn &d : drawn) {
        if (d.item->inherits("QQuickPopupItem") && d.item->parentItem() &&
            d.item->parentItem()->inherits("QQuickOverlay"))
            topDialog = d.item;
    }
    const auto isDim = [](QQuickItem *item) {
        return item->parentItem() && item->parentItem()->inherits("QQuickOverlay") && !item->inherits("QQuickPopupItem");
    };
    std::string found;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Drawn &part = drawn[i];
        if (!isText(part.item) && !isControl(part.item))
            continue;
        if (topDialog && part.item != topDialog && !isAncestor(topDialog, part.item))
            continue;
        QString fault = viewFault(part.item, lists);
        if (!fault.isEmpty()) {
            found += (nameOf(part.item) + QStringLiteral(": ") + fault + u'\n').toStdString();
            continue;
        }
        if (part.rect.isEmpty())
            continue;
        if (part.rect.left() < windowRect.left() - 1 || part.rect.right() > windowRect.right() + 1 ||
            part.rect.top() < windowRect.top() - 1 || part.rect.bottom() > windowRect.bottom() + 1) {
            fault = QStringLiteral("reaches past the window (%1,%2 %3x%4)")
                        .arg(part.rect.x()).arg(part.rect.y()).arg(part.rect.width()).arg(part.rect.height());
        }
        for (size_t j = i + 1; j < drawn.size() && fault.isEmpty(); ++j) {
            const Drawn &over = drawn[j];
            if (!paints(over.item) || over.opacity < 0.5 || isDim(over.item) || isAncestor(part.item, over.item) ||
                isAncestor(over.item, part.item))
                continue;
            const QRectF both = part.rect.intersected(over.rect);
            if (both.width() > 2 && both.height() > 2)
                fault = QStringLiteral("under %1").arg(nameOf(over.item));
        }
        if (!fault.isEmpty())
            found += (nameOf(part.item) + QStringLiteral(": ") + fault + u'\n').toStdString();
    }
    return found;
}

} // namespace quorvel::test
