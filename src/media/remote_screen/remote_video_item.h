#pragma once
// The receive view's video element: draws the latest frame of the remote
// video sink (either session kind draws into it) fitted inside the item
// without cropping ("contain"), not mirrored, with bilinear filtering. While
// it has an input, its pointer events (mouse and touch: down, move, up) and
// key events go to touch forwarding, measured against the drawn video
// rectangle; hover, cancel and scroll are not forwarded. Every mouse button
// (left, right, middle) starts a touch; one press-drag-release is one touch.
// Key releases of the platform's auto-repeat are dropped, so a held key
// gives one press per repeat and one release. Tab and Shift+Tab move the
// keyboard focus (to the control bar) and are not sent. Only keys pressed
// here are released here; focus leaving releases the keys still down.

#include <QPointer>
#include <QQuickItem>
#include <QList>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvel {

class RemoteScreenInput;
class RemoteVideoSink;

class RemoteVideoItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::RemoteVideoSink *sink READ sink WRITE setSink NOTIFY sinkChanged)
    // None: the view forwards nothing (the multicast view).
    Q_PROPERTY(quorvel::RemoteScreenInput *input READ input WRITE setInput NOTIFY inputChanged)
    // The drawn video rectangle in the item's coordinates; empty before the
    // first frame.
    Q_PROPERTY(QRectF videoRect READ videoRect NOTIFY videoRectChanged)

public:
    explicit RemoteVideoItem(QQuickItem *parent = nullptr);

    RemoteVideoSink *sink() const { return m_sink; }
    void setSink(RemoteVideoSink *sink);
    RemoteScreenInput *input() const { return m_input; }
    void setInput(RemoteScreenInput *input);
    QRectF videoRect() const { return m_videoRect; }
    // The drawn video rectangle in window coordinates; none while empty.
    std::optional<QRectF> videoRectInWindow() const;

Q_SIGNALS:
    void sinkChanged();
    void inputChanged();
    void videoRectChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void touchEvent(QTouchEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateVideoRect();
    void forward(int type, int pointId, QPointF scenePosition);

    QPointer<RemoteVideoSink> m_sink;
    QPointer<RemoteScreenInput> m_input;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_sizeConnection;
    QRectF m_videoRect;
    struct HeldKey {
        uint32_t scanCode;
        int key;
        bool keypad;
        bool operator==(const HeldKey &) const = default;
    };
    // Keys pressed here and not yet released, in press order.
    QList<HeldKey> m_held;
};

} // namespace quorvel
