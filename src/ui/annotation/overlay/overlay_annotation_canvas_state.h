#pragma once
// The state of the overlay annotation canvas: the canvas of the annotation
// window in a small floating overlay window, with a horizontal toolbar at the
// bottom centre, colour and width choices in pop-up bubbles (at most one open),
// and a shrink action that reduces the window to a 78 x 104 pen button
// instead of hiding it. The page (OverlayAnnotationCanvas.qml) draws it and
// calls the verbs below; every change is announced with changed().
//
// The canvas tells the state when it is shown and when it goes away
// (attachCanvas/detachCanvas): work that finishes after a delay (shrink,
// expand) is dropped when the canvas has gone, and the window's metrics are
// watched only while it is shown; every metrics change closes the pop-up.

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class EventTracker;
class OverlayWindow;

class OverlayAnnotationCanvasState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY changed)
    Q_PROPERTY(bool eraser READ eraser NOTIFY changed)
    Q_PROPERTY(QColor penColor READ penColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth NOTIFY changed)
    Q_PROPERTY(QString widthName READ widthName NOTIFY changed)
    Q_PROPERTY(Popup popup READ popup NOTIFY changed)
    Q_PROPERTY(QPointF popupPosition READ popupPosition NOTIFY changed)

public:
    enum class Popup { None, Colour, Width };
    Q_ENUM(Popup)

    // The pop-ups' widths (used to place them) and the gap above the anchor.
    static constexpr qreal kColourPopupWidth = 170;
    static constexpr qreal kWidthPopupWidth = 100;
    static constexpr int kResizeSettleMs = 150;

    OverlayAnnotationCanvasState(OverlayWindow &window, EventTracker &tracker,
                                 QObject *parent = nullptr);
    ~OverlayAnnotationCanvasState() override;
    static OverlayAnnotationCanvasState *create(QQmlEngine *engine, QJSEngine *);

    bool shown() const { return m_shown; }
    bool collapsed() const { return m_collapsed; }
    bool eraser() const { return m_eraser; }
    QColor penColor() const { return m_penColor; }
    qreal strokeWidth() const { return m_strokeWidth; }
    // "thin" for 2, "medium" for 5, "thick" for any other width.
    QString widthName() const;
    Popup popup() const { return m_popup; }
    // The open pop-up's top-left corner in the window.
    QPointF popupPosition() const { return m_popupPosition; }

    // Where a pop-up of this width goes above an anchor whose top-left corner
    // is (x, y) in the window and whose height is h: (x - width / 2, y - h - 25).
    static QPointF popupPositionFor(QPointF anchorTopLeft, qreal anchorHeight, qreal popupWidth);

    Q_INVOKABLE void attachCanvas();
    Q_INVOKABLE void detachCanvas();

    // Resize the window to the pen button, close the pop-up and, 150 ms later,
    // show the collapsed layout.
    Q_INVOKABLE void shrink();
    // Close the pop-up and, 150 ms later, show the expanded layout, then
    // resize the window to 5000 x 3000.
    Q_INVOKABLE void expand();
    Q_INVOKABLE void showPopup(Popup popup, QPointF anchorTopLeft, qreal anchorHeight, qreal popupWidth);
    Q_INVOKABLE void closePopup();

    // The toolbar's taps.
    // Pen: the colour pop-up above the pen, "click_pen", the pen selected.
    Q_INVOKABLE void tapPen(QPointF anchorTopLeft, qreal anchorHeight);
    // Eraser: "click_eraser", the eraser selected.
    Q_INVOKABLE void tapEraser();
    // Trash: "click_clean", every stroke gone.
    Q_INVOKABLE void tapTrash();
    // Width: the width pop-up above the width button.
    Q_INVOKABLE void tapWidth(QPointF anchorTopLeft, qreal anchorHeight);
    // Choices in the pop-ups; each closes the pop-up.
    Q_INVOKABLE void chooseColour(const QColor &colour);
    Q_INVOKABLE void chooseWidth(qreal width);

Q_SIGNALS:
    void changed();
    // The trash was tapped: the stroke list is emptied.
    void strokesCleared();

private:
    void onMetricsChanged();
    // Runs the step after the resize has settled, when the canvas that asked
    // is still shown.
    void afterSettle(std::function<void()> step);
    void track(const QString &name);

    OverlayWindow &m_window;
    EventTracker &m_tracker;
    bool m_shown = false;
    bool m_collapsed = false;
    bool m_eraser = false;
    QColor m_penColor{0xF4, 0x43, 0x36};
    qreal m_strokeWidth = 2.0;
    Popup m_popup = Popup::None;
    QPointF m_popupPosition;
    QMetaObject::Connection m_metricsConnection;
    // Counts the canvas's departures: a delayed step of an earlier showing
    // does nothing.
    quint64 m_showing = 0;
};

} // namespace quorvel
