#pragma once
// The overlay annotation window's engine: the stand-in overlay window, the
// canvas state and the root component OverlayAnnotationApp ("Annotation
// App"). Started by kOverlayAnnotationSwitch; like a secondary window it sets
// up no logging buffer, preferences, telemetry or stores.

#include "ui/annotation/overlay/overlay_annotation_canvas_state.h"
#include "ui/annotation/overlay/overlay_window.h"

#include <QPointer>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

namespace quorvel {

class EventTracker;

class OverlayAnnotationStart
{
public:
    explicit OverlayAnnotationStart(EventTracker &tracker);
    ~OverlayAnnotationStart();

    // Loads and shows the root component; `beforeLoad` may hand the engine
    // more objects (tests). False when the component did not load.
    bool start(const std::function<void(QQmlEngine *)> &beforeLoad = {});

    QQuickWindow *window() const { return m_window; }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }
    OverlayAnnotationCanvasState &state() { return m_state; }
    DesktopOverlayWindow &overlayWindow() { return m_overlayWindow; }

private:
    DesktopOverlayWindow m_overlayWindow;
    OverlayAnnotationCanvasState m_state;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

} // namespace quorvel
