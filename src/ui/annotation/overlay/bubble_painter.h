#pragma once
// The pop-up bubble's background: a rounded box (corner radius 20) with a
// pointer 20 wide and 10 high at the middle of its bottom edge, outlined with
// a 1-pixel white line and filled with #20273E, the fill covering the inner
// half of the line. PopupBubble.qml puts its content over it.

#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

// The outline for a bubble of this size: the body from y = 0 to h - 10, the
// pointer's tip at (w / 2, h).
QPainterPath bubblePath(QSizeF size);

class BubblePainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BubblePainter(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

} // namespace quorvel
