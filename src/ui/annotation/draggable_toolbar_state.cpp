/*
 * Turns a drag into a toolbar position: panStart records the pointer and the position, and each
 * panUpdate works from those two values, so the clamping of one step does not shift the next.
 */
#include "ui/annotation/draggable_toolbar_state.h"

namespace quorvel {

QPointF DraggableToolbarState::clamp(QPointF position, const QSizeF &toolbar, const QSizeF &area)
{
    if (position.y() < 0)
        position.setY(0);
    else if (position.y() + toolbar.height() > area.height())
        position.setY(area.height() - toolbar.height());
    // In an area 800 wide, a toolbar 200 wide at x = 700 is moved to 600.
    if (position.x() < 0)
        position.setX(0);
    else if (position.x() + toolbar.width() > area.width())
        position.setX(area.width() - toolbar.width());
    return position;
}

void DraggableToolbarState::setArea(const QSizeF &area)
{
    if (m_areaSet || area.isEmpty())
        return;
    m_areaSet = true;
    m_area = area;
    Q_EMIT areaChanged();
}

void DraggableToolbarState::panStart(const QPointF &pointer)
{
    m_startPointer = pointer;
    m_startPosition = m_position;
}

void DraggableToolbarState::panUpdate(const QPointF &pointer, const QSizeF &toolbarSize)
{
    const QPointF moved = m_startPosition + (pointer - m_startPointer);
    const QPointF clamped = clamp(moved, toolbarSize, m_area);
    if (clamped == m_position)
        return;
    m_position = clamped;
    Q_EMIT positionChanged();
}

} // namespace quorvel
