/*
 * Draws the sink's latest frame and sends pointer and key events to the input object. The sink's
 * signals schedule repaints, and a new video size or item size recomputes the fitted rectangle,
 * which both painting and pointer mapping use. Pointer events go through forward(), which hands
 * over a way to find that rectangle in the window. Pressed keys stay in a list until their
 * release, so that losing focus can release them.
 */
#include "media/remote_screen/remote_video_item.h"

#include "media/remote_screen/remote_screen_input.h"
#include "media/remote_screen/remote_video_sink.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <utility>

namespace quorvel {

RemoteVideoItem::RemoteVideoItem(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode().
    setFlag(ItemHasContents, true);
    setFlag(ItemIsFocusScope, false);
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
    setAcceptTouchEvents(true);
    setActiveFocusOnTab(true);
}

void RemoteVideoItem::setSink(RemoteVideoSink *sink)
{
    if (m_sink == sink)
        return;
    // The old sink may live on, and its frames would otherwise keep repainting this item.
    disconnect(m_frameConnection);
    disconnect(m_sizeConnection);
    m_sink = sink;
    if (sink) {
        // With the item as context, the lambda runs on the item's thread, where update() belongs,
        // even if a streaming thread emits the signal.
        m_frameConnection = connect(sink, &RemoteVideoSink::frameReady, this, [this] { update(); });
        m_sizeConnection = connect(sink, &RemoteVideoSink::videoSizeChanged, this, [this] {
            updateVideoRect();
            update();
        });
    }
    // Runs for a null sink too: the rectangle becomes empty and the next paint removes the
    // picture.
    updateVideoRect();
    update();
    Q_EMIT sinkChanged();
}

void RemoteVideoItem::setInput(RemoteScreenInput *input)
{
    if (m_input == input)
        return;
    m_input = input;
    Q_EMIT inputChanged();
}

void RemoteVideoItem::updateVideoRect()
{
    // A 1920x1080 video in an 800x600 item: the scales are 0.417 and 0.556, the smaller one wins,
    // the size is 800x450 and the top left corner is (0, 75). With no video or an empty item the
    // rectangle stays empty.
    QRectF rect;
    const QSize video = m_sink ? m_sink->videoSize() : QSize();
    if (!video.isEmpty() && width() > 0 && height() > 0) {
        // "contain": the largest rectangle of the video's shape inside the
        // item, centred.
        const double scale = std::min(width() / video.width(), height() / video.height());
        const QSizeF size(video.width() * scale, video.height() * scale);
        rect = QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }
    if (rect == m_videoRect)
        return;
    m_videoRect = rect;
    // The drawn rectangle moved: the next pointer event measures it again.
    if (m_input)
        m_input->markStale();
    Q_EMIT videoRectChanged();
}

std::optional<QRectF> RemoteVideoItem::videoRectInWindow() const
{
    if (m_videoRect.isEmpty())
        return std::nullopt;
    // Scene coordinates match the scenePosition() that the pointer events carry, so the two can be
    // compared directly.
    return mapRectToScene(m_videoRect);
}

void RemoteVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        updateVideoRect();
}

// With a threaded render loop this runs on the render thread while the GUI thread waits, which is
// why the item's members can be read here.
QSGNode *RemoteVideoItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(oldNode);
    const QImage frame = m_sink ? m_sink->latestFrame() : QImage();
    if (frame.isNull() || m_videoRect.isEmpty() || !window()) {
        // Returning null takes the picture off the screen; the old node has to be deleted here,
        // and on a first pass it is simply null.
        delete node;
        return nullptr;
    }
    if (!node)
        node = window()->createImageNode();
    QSGTexture *texture = window()->createTextureFromImage(frame);
    node->setTexture(texture);
    // The node frees its texture when it is deleted or given another. From the second pass on the
    // flag is already set when setTexture() runs, so the previous frame's texture goes there
    // instead of piling up.
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
    node->setMipmapFiltering(QSGTexture::None);
    node->setTextureCoordinatesTransform(QSGImageNode::NoTransform);
    node->setRect(m_videoRect);
    node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(frame.size())));
    return node;
}

void RemoteVideoItem::forward(int type, int pointId, QPointF scenePosition)
{
    if (!m_input)
        return;
    // The finder holds a guarded pointer, so if it is called after the item is gone it reports no
    // rectangle. A negative point id is sent as 0, since the id is unsigned.
    QPointer<RemoteVideoItem> self(this);
    m_input->pointer(remoting::protocol::TouchEventType(type), uint32_t(std::max(pointId, 0)), scenePosition,
                     [self]() -> std::optional<QRectF> {
                         if (!self)
                             return std::nullopt;
                         return self->videoRectInWindow();
                     });
}

// Any button starts a touch; further buttons pressed and released during it
// change nothing, so one press-drag-release is one touch with one id.
void RemoteVideoItem::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    // buttons() already includes the new button. Left alone gives Left == Left and starts a touch;
    // Right added to it gives Left|Right, which differs from Right, and starts nothing.
    if (event->buttons() == event->button()) {
        const QEventPoint &point = event->points().constFirst();
        forward(remoting::protocol::TOUCH_POINT_START, point.id(), event->scenePosition());
    }
    event->accept();
}

// Qt delivers moves here only while an accepted button is held, so hovering sends nothing.
void RemoteVideoItem::mouseMoveEvent(QMouseEvent *event)
{
    const QEventPoint &point = event->points().constFirst();
    forward(remoting::protocol::TOUCH_POINT_MOVE, point.id(), event->scenePosition());
    event->accept();
}

void RemoteVideoItem::mouseReleaseEvent(QMouseEvent *event)
{
    // buttons() no longer includes the released button, so it is empty only when the last one goes
    // up; that ends the touch.
    if (event->buttons() == Qt::NoButton) {
        const QEventPoint &point = event->points().constFirst();
        forward(remoting::protocol::TOUCH_POINT_END, point.id(), event->scenePosition());
    }
    event->accept();
}

void RemoteVideoItem::touchEvent(QTouchEvent *event)
{
    // One event carries several fingers, each sent by its own state and id; a stationary finger
    // falls to the default case and sends nothing.
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            forceActiveFocus(Qt::MouseFocusReason);
            forward(remoting::protocol::TOUCH_POINT_START, point.id(), point.scenePosition());
            break;
        case QEventPoint::Updated:
            forward(remoting::protocol::TOUCH_POINT_MOVE, point.id(), point.scenePosition());
            break;
        case QEventPoint::Released:
            forward(remoting::protocol::TOUCH_POINT_END, point.id(), point.scenePosition());
            break;
        default:
            break;
        }
    }
    // An unaccepted touch could come back from Qt as synthesized mouse events and be forwarded a
    // second time.
    event->accept();
}

// Tab and Shift+Tab move the keyboard focus to the control bar's buttons
// and back: they are the view's own, not the receiver's.
static bool movesFocus(const QKeyEvent *event)
{
    // Shift is not in the mask, so Shift+Tab moves the focus too, while Tab with Ctrl, Alt or Meta
    // is forwarded.
    return (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void RemoteVideoItem::keyPressEvent(QKeyEvent *event)
{
    if (!m_input || movesFocus(event)) {
        // The base class leaves the event unaccepted, so Qt can move the focus or offer the key to
        // the parent items.
        QQuickItem::keyPressEvent(event);
        return;
    }
    // A press and each auto-repeat: pressed.
    const HeldKey held{event->nativeScanCode(), event->key(), event->modifiers().testFlag(Qt::KeypadModifier)};
    // An auto-repeat must not add a second entry: the one real release removes a single entry, and
    // focusOutEvent() would release the leftover again.
    if (!m_held.contains(held))
        m_held.append(held);
    m_input->key(true, held.scanCode, held.key, held.keypad);
    event->accept();
}

void RemoteVideoItem::keyReleaseEvent(QKeyEvent *event)
{
    if (!m_input || movesFocus(event)) {
        QQuickItem::keyReleaseEvent(event);
        return;
    }
    // The platform's auto-repeat pairs each repeat with a release: only the
    // real release goes out.
    // A key pressed elsewhere (a bar button's Enter) is not released here.
    const HeldKey held{event->nativeScanCode(), event->key(), event->modifiers().testFlag(Qt::KeypadModifier)};
    // A key held for two repeats sends three presses, then one release. The auto-repeat test comes
    // first, so a repeat's release leaves the key in the list.
    if (!event->isAutoRepeat() && m_held.removeOne(held))
        m_input->key(false, held.scanCode, held.key, held.keypad);
    event->accept();
}

// Focus leaving with keys down (Shift held for Shift+Tab): the receiver gets
// their releases now, since the real ones go elsewhere.
void RemoteVideoItem::focusOutEvent(QFocusEvent *event)
{
    // The list is emptied even without an input, so old keys cannot be released on a later focus
    // loss.
    const QList<HeldKey> held = std::exchange(m_held, {});
    if (m_input) {
        for (const HeldKey &key : held)
            m_input->key(false, key.scanCode, key.key, key.keypad);
    }
    QQuickItem::focusOutEvent(event);
}

} // namespace quorvel
