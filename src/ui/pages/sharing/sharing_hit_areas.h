#pragma once
// Where the sharing page's pause and stop buttons lie on the shared screen.
//
// While a presentation is paused the receiver's user can touch these buttons
// on the receiver's display. Touches arrive as fractions of the shared
// screen's picture, which is captured in the screen's physical pixels, so the
// buttons' rectangles are given in the same space: physical pixels of the
// shared screen, its top-left corner at (0, 0). Logical window positions and
// sizes are scaled by the device-pixel ratio of the screen that holds the
// window, so scaled and secondary screens give rectangles that touches hit.

#include <QRect>
#include <QRectF>

#include <optional>

class QQuickItem;

namespace quorvel {

struct ScreenPlacement {
    // The screen's geometry as Qt reports it: its top-left corner is the
    // screen's desktop position in physical pixels, its size is logical.
    QRect geometry;
    qreal devicePixelRatio = 1.0;

    // The screen's desktop rectangle in physical pixels.
    QRect physicalRect() const;
};

// `item` is the button's box in global logical coordinates; `windowScreen` is
// the screen that holds the window; `sharedScreen` is the shared screen's
// desktop rectangle in physical pixels (the window's screen when unknown).
// None when the box does not lie on the shared screen.
std::optional<QRect> hitAreaOnSharedScreen(const QRectF &item, const ScreenPlacement &windowScreen,
                                           const std::optional<QRect> &sharedScreen);

// The same for a live item of a shown window; `sharedScreen` as above. None
// without a window or screen.
std::optional<QRect> itemHitArea(const QQuickItem *item, const std::optional<QRect> &sharedScreen);

} // namespace quorvel
