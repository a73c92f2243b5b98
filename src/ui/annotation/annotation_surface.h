#pragma once
// The annotation canvas's drawing surface: holds the stroke list and the
// tool state (pen or eraser, pen colour, stroke width), turns a pointer drag
// into points and paints the list through AnnotationPainter, adding only the
// new segments to its layer. Everything without strokes stays transparent.
//
// A drag adds a point at each move once it has passed the platform's drag
// distance (a press without movement adds nothing); its end adds a pen-up
// marker. Changing the tool, colour or width affects later points only.

#include "ui/annotation/annotation_painter.h"
#include "ui/annotation/stroke_point.h"

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class AnnotationSurface : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool eraser READ eraser WRITE setEraser NOTIFY toolChanged)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor NOTIFY toolChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY toolChanged)
    // Entries of the stroke list, pen-up markers included.
    Q_PROPERTY(int entryCount READ entryCount NOTIFY strokesChanged)
    Q_PROPERTY(bool drawing READ drawing NOTIFY drawingChanged)

public:
    explicit AnnotationSurface(QQuickItem *parent = nullptr);

    bool eraser() const { return m_eraser; }
    void setEraser(bool eraser);
    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    int entryCount() const { return int(m_strokes.size()); }
    bool drawing() const { return m_dragging; }

    const StrokeList &strokes() const { return m_strokes; }
    const QImage &layer() const { return m_painter.layer(); }

    // Appends a point with the paint of the current tool, colour and width.
    Q_INVOKABLE void addPoint(const QPointF &position);
    // Appends a pen-up marker.
    Q_INVOKABLE void endStroke();
    // Empties the stroke list: the surface is transparent again.
    Q_INVOKABLE void clear();

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void toolChanged();
    void strokesChanged();
    void drawingChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent *event) override;

private:
    void pointerDown(const QPointF &position);
    void pointerMove(const QPointF &position);
    void pointerUp();
    void syncLayer();
    // Sizes the layer to the item at the window's pixel ratio and repaints it.
    void fitLayer();
    void setDragging(bool dragging);

    StrokeList m_strokes;
    AnnotationPainter m_painter;
    bool m_eraser = false;
    QColor m_penColor = QColor::fromRgba(kDefaultPenColor);
    qreal m_strokeWidth = kDefaultStrokeWidth;
    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
};

} // namespace quorvel
