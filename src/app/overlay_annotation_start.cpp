/*
 * Brings up the overlay annotation window in an engine of its own: start creates the engine, hands
 * it the canvas state, loads the root component and then sizes and shows the window through the
 * overlay wrapper.
 */
#include "app/overlay_annotation_start.h"

#include "base/logging.h"
#include "base/qml_singletons.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

namespace quorvel {

// m_overlayWindow is declared before m_state, so it is already constructed when it is passed here.
OverlayAnnotationStart::OverlayAnnotationStart(EventTracker &tracker) : m_state(m_overlayWindow, tracker) {}

OverlayAnnotationStart::~OverlayAnnotationStart()
{
    m_engine.reset(); // the page goes before the state it reads
}

bool OverlayAnnotationStart::start(const std::function<void(QQmlEngine *)> &beforeLoad)
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The state and the caller's additions must be in place before load, which creates the page
    // that uses them.
    provideQmlSingleton(m_engine.get(), "OverlayAnnotationCanvasState", &m_state);
    if (beforeLoad)
        beforeLoad(m_engine.get());
    m_engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/annotation/overlay/OverlayAnnotationApp.qml")));
    const auto roots = m_engine->rootObjects();
    // A root object that is not a QQuickWindow also gives null and counts as a failed load.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_window) {
        appLogger().severe(QStringLiteral("Overlay annotation: the root component did not load"));
        return false;
    }
    m_window->setColor(Qt::transparent);
    m_overlayWindow.attach(m_window);
    // Starts expanded: 5000 x 3000, which the desktop clamps to the screen.
    m_overlayWindow.resize(kExpandedOverlaySize.width(), kExpandedOverlaySize.height());
    m_window->show();
    m_window->raise();
    return true;
}

} // namespace quorvel
