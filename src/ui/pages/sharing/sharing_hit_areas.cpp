/*
 * Converts an item's box into a rectangle in the shared screen's physical pixels. itemHitArea()
 * reads the live item's global position and its window's screen, and hitAreaOnSharedScreen() does
 * the arithmetic on plain values, without needing a window. The result is a snapshot, so it must
 * be computed again after the item or window moves.
 */
#include "ui/pages/sharing/sharing_hit_areas.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>

namespace quorvel {

QRect ScreenPlacement::physicalRect() const
{
    // Only the size is scaled, as the corner is already physical: 1280x720 at ratio 1.5 becomes
    // 1920x1080 at the same position.
    return QRect(geometry.topLeft(), QSize(int(std::lround(geometry.width() * devicePixelRatio)),
                                           int(std::lround(geometry.height() * devicePixelRatio))));
}

std::optional<QRect> hitAreaOnSharedScreen(const QRectF &item, const ScreenPlacement &windowScreen,
                                           const std::optional<QRect> &sharedScreen)
{
    // A ratio of zero would collapse the box to a point and a negative one would mirror it.
    const qreal ratio = windowScreen.devicePixelRatio > 0 ? windowScreen.devicePixelRatio : 1.0;
    const QPointF origin = windowScreen.geometry.topLeft();
    // Desktop position in physical pixels: the screen's own position plus the
    // scaled offset inside it.
    const QPointF topLeft = origin + (item.topLeft() - origin) * ratio;
    const QPointF bottomRight = origin + (item.bottomRight() - origin) * ratio;
    const QRect shared = sharedScreen.value_or(windowScreen.physicalRect());

    // On a shared screen at x = 1920 with ratio 1.5, an item at x = 2020 lands at 1920 + 100 * 1.5
    // = 2070, which gives left = 150.
    const int left = int(std::lround(topLeft.x())) - shared.left();
    const int top = int(std::lround(topLeft.y())) - shared.top();
    const int right = int(std::lround(bottomRight.x())) - shared.left();
    const int bottom = int(std::lround(bottomRight.y())) - shared.top();
    const QRect area(QPoint(left, top), QSize(right - left, bottom - top));
    // A box that only partly overlaps is returned whole, so its left or top can be negative.
    if (area.isEmpty() || !area.intersects(QRect(QPoint(0, 0), shared.size())))
        return std::nullopt;
    return area;
}

std::optional<QRect> itemHitArea(const QQuickItem *item, const std::optional<QRect> &sharedScreen)
{
    if (!item || !item->window())
        return std::nullopt;
    const QScreen *screen = item->window()->screen();
    if (!screen)
        return std::nullopt;
    const QPointF globalTopLeft = item->mapToGlobal(QPointF(0, 0));
    const ScreenPlacement placement{screen->geometry(), screen->devicePixelRatio()};
    return hitAreaOnSharedScreen(QRectF(globalTopLeft, item->size()), placement, sharedScreen);
}

} // namespace quorvel
