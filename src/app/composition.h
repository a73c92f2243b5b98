#pragma once
// The program's object graph, built once by the start-up of the main window:
// the audio-output switcher, the RTC sender with the keep-awake service, the
// desktop source list, the media facade, the view state, the sharing time,
// the presentation controller with the adapter from its port to the sender,
// the exit procedure, the update service, the device discovery (DNS-SD
// on Avahi and the UDP probe) and the settings panel's and debug page's state. It is the one
// place that wires subsystems together and the one place that hands the QML
// singletons their instances (provideTo). Nothing in it is looked up: every
// object receives its collaborators here.

#include "app/flavor.h"
#include "base/debug_switches.h"

#include <QObject>

#include <memory>

class QQmlEngine;

namespace quorvel {

class AppConfig;
class AudioOutputSwitcher;
class ConnectivityMonitor;
class DesktopSourceModel;
class DeviceDiscovery;
class DisplayModeSwitcher;
class DisplayCodeStore;
class ExitProcedure;
class HyphenationLoad;
class EulaPreference;
class EventTracker;
class MediaFacade;
class DebugSwitchPageState;
class PresentController;
class RemoteScreens;
class RtcLogWriter;
class RtcSender;
class ScreenExtensionFlow;
class ScreenSelectionModel;
class SubWindowHost;
class SharingStateModel;
class SettingPageNotifier;
class SettingsActions;
class SharingTime;
class ToastCenter;
class StartupServices;
class UpdaterRunner;
class UpdateService;
class ViewStateNotifier;
class WindowFacade;
class WakelockService;

class Composition : public QObject
{
    Q_OBJECT

public:
    // The process-wide objects the start-up already holds.
    struct Parts {
        StartupServices &services;
        EventTracker &tracker;
        DisplayCodeStore &displayCodes;
        EulaPreference &eula;
        AppConfig &config;
        ConnectivityMonitor &connectivity;
        // Read at start-up; the debug page owns the overlay switch from then on.
        DebugFlags debugFlags;
    };

    explicit Composition(Parts parts, QObject *parent = nullptr);
    ~Composition() override;

    // Gives every QML singleton its instance for this engine and adds the
    // image providers the pages use. The engine must go before this object.
    void provideTo(QQmlEngine *engine);

    AudioOutputSwitcher *audioOutputSwitcher() const { return m_audio; }
    RtcSender *rtcSender() const { return m_sender; }
    RtcLogWriter &rtcLogWriter() const { return *m_rtcLog; }
    MediaFacade &media() const { return *m_media; }
    ViewStateNotifier &views() const { return *m_views; }
    SharingTime &sharingTime() const { return *m_sharingTime; }
    SharingStateModel &sharingState() const { return *m_sharingState; }
    PresentController &presentController() const { return *m_controller; }
    WakelockService &wakelock() const { return *m_wakelock; }
    UpdateService &updates() const { return *m_updates; }
    DeviceDiscovery &deviceDiscovery() const { return *m_discovery; }
    RemoteScreens &remoteScreens() const { return *m_remoteScreens; }
    ScreenExtensionFlow &screenExtension() const { return *m_screenExtension; }
    SubWindowHost &subWindows() const { return *m_windows; }
    SettingPageNotifier &settingPages() const { return *m_settingPages; }
    DebugSwitchPageState &debugSwitches() const { return *m_debugSwitches; }
    ToastCenter &toasts() const { return *m_toasts; }
    ScreenSelectionModel &screenSelection() const { return *m_screenSelection; }
    HyphenationLoad &hyphenation() const { return *m_hyphenation; }

private:
    Parts m_parts;
    AudioOutputSwitcher *m_audio = nullptr;
    RtcSender *m_sender = nullptr;
    RtcLogWriter *m_rtcLog = nullptr;
    std::unique_ptr<DesktopSourceModel> m_sources;
    std::shared_ptr<RemoteScreens> m_remoteScreens;
    std::unique_ptr<DisplayModeSwitcher> m_displaySwitcher;
    std::unique_ptr<ScreenExtensionFlow> m_screenExtension;
    std::unique_ptr<SubWindowHost> m_windows;
    std::unique_ptr<MediaFacade> m_media;
    std::unique_ptr<WindowFacade> m_windowFacade;
    std::unique_ptr<ViewStateNotifier> m_views;
    std::unique_ptr<SharingTime> m_sharingTime;
    std::unique_ptr<SharingStateModel> m_sharingState;
    std::unique_ptr<PresentController> m_controller;
    std::shared_ptr<WakelockService> m_wakelock;
    std::unique_ptr<ExitProcedure> m_exit;
    std::unique_ptr<UpdaterRunner> m_updaterRunner;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<DeviceDiscovery> m_discovery;
    std::unique_ptr<SettingPageNotifier> m_settingPages;
    std::unique_ptr<SettingsActions> m_settingsActions;
    std::unique_ptr<DebugSwitchPageState> m_debugSwitches;
    std::unique_ptr<ToastCenter> m_toasts;
    std::unique_ptr<ScreenSelectionModel> m_screenSelection;
    std::unique_ptr<HyphenationLoad> m_hyphenation;
};

} // namespace quorvel
