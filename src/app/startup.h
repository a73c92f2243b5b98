#pragma once
// The start-up of an engine: the command line decides whether this process is
// a secondary window ("multi_window" <window id> <JSON object or "">) or the
// main window, which brings up logging, preferences, identity, telemetry,
// stores and listeners in a fixed order, then the root UI and the window.

#include "app/flavor.h"
#include "base/debug_switches.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QQmlApplicationEngine;
#include <QQuickWindow>
class QWindow;

namespace quorvel {

class AppConfig;
class AppInstanceId;
class Composition;
class ConnectivityMonitor;
class ScreenStateService;
class DisplayCodeStore;
class EulaPreference;
class EventTracker;
class OverlayAnnotationStart;
class Preferences;
class StartupServices;
class WindowLinkClient;
class SubWindowController;

struct WindowArguments {
    // OverlayWindow: the overlay annotation window (kOverlayAnnotationSwitch).
    enum class Kind { MainWindow, SecondaryWindow, Malformed, OverlayWindow };
    Kind kind = Kind::MainWindow;
    qint64 windowId = 0;      // secondary window
    QJsonObject arguments;    // secondary window
    QString error;            // malformed: why
};

// The arguments after the program name.
WindowArguments parseWindowArguments(const QStringList &arguments);

// Title bar, normal state, 640 x 480 centred on the screen under the cursor,
// minimum 640 x 480, transparent background, shown in the taskbar; then shown,
// raised and asked for the keyboard focus.
void prepareAndShowMainWindow(QWindow *window);

struct StartupEnvironment {
    StartupServices &services;
    EventTracker &tracker;
    Preferences &preferences;
    EulaPreference &eula;
    AppInstanceId &instanceId;
    DisplayCodeStore &displayCodes;
    QString documentsDir;       // empty: the user's documents folder
    QString deploymentConfig;   // empty: the default configuration file
};

class AppStartup : public QObject
{
    Q_OBJECT

public:
    explicit AppStartup(StartupEnvironment environment, QObject *parent = nullptr);
    ~AppStartup() override;

    // Runs the start-up for the arguments after the program name. False when
    // the command line is malformed: the caller exits with a non-zero status.
    bool startApp(const QStringList &arguments, const Flavor &flavor);

    QQuickWindow *mainWindow() const { return m_mainWindow; }
    QWindow *secondaryWindow() const { return m_secondaryWindow; }
    // The overlay annotation window's engine and state; null in other starts.
    OverlayAnnotationStart *overlay() const { return m_overlay.get(); }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }
    AppConfig *appConfig() const { return m_config; }
    // The program's object graph; null until the main window's start-up made it.
    Composition *composition() const { return m_composition.get(); }
    const QString &sessionId() const { return m_sessionId; }
    // The debug switches the main window's start-up read.
    const DebugFlags &debugFlags() const { return m_debugFlags; }
    ConnectivityMonitor &connectivity() const { return *m_connectivity; }

private:
    bool startSecondaryWindow(const WindowArguments &window);
    void showSecondaryWindow();
    void closeSecondaryWindow();
    bool startOverlayWindow();
    void startMainWindow(const QStringList &arguments, const Flavor &flavor);

    StartupEnvironment m_env;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_secondaryWindow;
    std::unique_ptr<SubWindowController> m_windowController;
    std::unique_ptr<WindowLinkClient> m_windowLink;
    std::unique_ptr<OverlayAnnotationStart> m_overlay;
    std::unique_ptr<ScreenStateService> m_screenState;
    std::unique_ptr<ConnectivityMonitor> m_connectivity;
    std::unique_ptr<Composition> m_composition;
    QPointer<QQuickWindow> m_mainWindow;
    AppConfig *m_config = nullptr;
    QString m_sessionId;
    DebugFlags m_debugFlags;
};

} // namespace quorvel
