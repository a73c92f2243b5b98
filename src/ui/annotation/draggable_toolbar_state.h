#pragma once
// Where the annotation toolbar sits while it is dragged: left and top in the
// window, kept inside the area (the window's logical size when the toolbar
// was made; later size changes do not move it).
//
// Clamp, per axis: a negative start becomes 0; otherwise an end past the
// area's edge puts the end on the edge. So a toolbar taller than the area
// dragged downwards stands at area height minus its height (a negative top).

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class DraggableToolbarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal left READ left NOTIFY positionChanged)
    Q_PROPERTY(qreal top READ top NOTIFY positionChanged)
    Q_PROPERTY(QSizeF area READ area WRITE setArea NOTIFY areaChanged)

public:
    explicit DraggableToolbarState(QObject *parent = nullptr) : QObject(parent) {}

    static QPointF clamp(QPointF position, const QSizeF &toolbar, const QSizeF &area);

    qreal left() const { return m_position.x(); }
    qreal top() const { return m_position.y(); }
    QSizeF area() const { return m_area; }
    // Taken once (the first non-empty size): later calls are ignored.
    void setArea(const QSizeF &area);

    // The pointer's position on the screen when the drag began.
    Q_INVOKABLE void panStart(const QPointF &pointer);
    // Moves by the pointer's travel since the start, then clamps with the
    // toolbar's current size.
    Q_INVOKABLE void panUpdate(const QPointF &pointer, const QSizeF &toolbarSize);

Q_SIGNALS:
    void positionChanged();
    void areaChanged();

private:
    QPointF m_position;
    QPointF m_startPointer;
    QPointF m_startPosition;
    QSizeF m_area;
    bool m_areaSet = false;
};

} // namespace quorvel
