/*
 * Builds the program's long-lived objects, joins them through option structs and callbacks, and
 * offers them to QML. The constructor works upwards: sound output, sender and its log, then
 * capture, virtual display and windows, then the presentation controller, and last the exit,
 * update, settings and debug objects. Many parts hold raw pointers to others, so the order of
 * making and the order of destruction both matter. provideTo() registers the finished objects with
 * an engine under fixed names.
 */
#include "app/composition.h"

#include "app/app_config.h"
#include "app/app_link.h"
#include "app/pc_state/keep_awake.h"
#include "app/pc_state/wakelock_keep_awake.h"
#include "app/update/update_service.h"
#include "app/update/updater_runner.h"
#include "app/rtc_sender_adapter.h"
#include "app/startup_services.h"
#include "base/display_code_store.h"
#include "base/eula_preference.h"
#include "base/event_tracking.h"
#include "base/qml_singletons.h"
#include "base/log_share.h"
#include "base/logging.h"
#include "base/preferences.h"
#include "base/text_scale_provider.h"
#include "connection/discovery/device_discovery.h"
#include "l10n/message_lookup.h"
#include "l10n/pref_language_provider.h"
#include "l10n/texts.h"
#include "connection/presentation/present_controller.h"
#include "common/sharing_time.h"
#include "common/view_state.h"
#include "media/capture/desktop_source_list.h"
#include "media/capture/desktop_source_model.h"
#include "media/media_facade.h"
#include "media/window_facade.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/remote_screen/remote_screens.h"
#include "media/plugins/display_mode_switcher.h"
#include "media/plugins/screen_extension_flow.h"
#include "media/plugins/sub_window_host.h"
#include "media/plugins/virtual_display.h"
#include "media/rtc/encoder_profiles.h"
#include "media/rtc/rtc_sender.h"
#include "media/stats/rtc_log_writer.h"
#include "media/touchback/input_injector.h"
#include "telemetry/deployment_value.h"
#include "ui/pages/demo/sharing_state_model.h"
#include "ui/components/text_hyphenator.h"
#include "ui/pages/debug/debug_switch_page_state.h"
#include "ui/pages/home/exit_procedure.h"
#include "ui/pages/settings/setting_page_notifier.h"
#include "ui/pages/settings/settings_actions.h"
#include "ui/pages/source/screen_selection_model.h"
#include "ui/components/toast_center.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>

#include <QQmlEngine>

#include <utility>

namespace quorvel {
// The objects made with this as parent are deleted by the QObject base after the smart-pointer
// members are gone. Members may therefore hold raw pointers to the sender and the log writer until
// their own end. The start-up services must outlive this object, because callbacks set here keep
// pointers to them.
Composition::Composition(Parts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    StartupServices &services = m_parts.services;
    // Made first: making it puts back a sound output that a crashed or killed
    // earlier run left on the virtual device.
    m_audio = services.createAudioOutputSwitcher(this);
    m_sender = services.createRtcSender(this);
    m_sender->setEventTracker(&m_parts.tracker);
    // A child made after the sender, so it goes after the sender's last hang-up.
    m_rtcLog = new RtcLogWriter([] { return QDateTime::currentMSecsSinceEpoch(); }, this);
    m_sender->setRtcLogWriter(m_rtcLog);
    m_sender->setIceGatheringContinually(m_parts.debugFlags.iceGatheringContinually);
    // Touchback: the platform's injector, on the screens the capture lists.
    m_sender->setInputInjector(createInputInjector());
    m_sender->setScreenGeometry([](int index) { return screenGeometry(index); });
    screenGeometry(0); // opens, at start-up, the connection later queries share
    // One wakelock service and one hook on it serve both directions: the sender takes the hook
    // directly, and the remote screens get the same one through their options.
    m_wakelock = std::make_shared<WakelockService>(services.createDisplayInhibitor());
    auto keepAwake = std::make_shared<WakelockKeepAwake>(m_wakelock);
    m_sender->setKeepAwakeHook(keepAwake);
    RemoteScreens::Options remote;
    remote.keepAwake = keepAwake;
    // The flag is copied into a local so that the callback holds a plain value and not this
    // object. It stays at the start-up value for the whole run.
    const bool iceGatheringContinually = m_parts.debugFlags.iceGatheringContinually;
    remote.iceGatheringContinually = [iceGatheringContinually] { return iceGatheringContinually; };
    m_remoteScreens = std::make_shared<RemoteScreens>(std::move(remote));
    m_sources = std::make_unique<DesktopSourceModel>(createDesktopSourceList());
    // Screen extension: the virtual display the start-up initialized, the
    // platform's display-mode switch, the primary screen and the screens the
    // capture lists. Every hang-up stops the virtual display.
    VirtualDisplay *virtualDisplay = services.virtualDisplay();
    m_displaySwitcher = createDisplayModeSwitcher();
    ScreenExtensionFlow::Parts extension;
    extension.display = virtualDisplay;
    extension.switcher = m_displaySwitcher.get();
    // QScreen::size() is in device-independent pixels, so the ratio has to travel with it: a size
    // of 1920x1080 at ratio 2 stands for 3840x2160 physical pixels. On failure the reason is
    // written through the pointer without a null check, so the caller must pass a valid one.
    extension.primaryDisplay = [](QString *error) -> std::optional<PrimaryDisplayInfo> {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen) {
            *error = QStringLiteral("no primary screen");
            return std::nullopt;
        }
        return PrimaryDisplayInfo{QSizeF(screen->size()), screen->devicePixelRatio()};
    };
    DesktopSourceModel *sources = m_sources.get();
    // Captures the source model by raw pointer, so the screen list must not be asked for once
    // m_sources is gone.
    extension.listScreens = [sources](QString *error) { return sources->listNow(SourceKind::Screen, error); };
    m_screenExtension = std::make_unique<ScreenExtensionFlow>(std::move(extension));
    // Takes the pointer to the display and not this object, because the sender outlives the
    // members and may still hang up during its own destruction.
    m_sender->setStopVirtualDisplay([virtualDisplay] { virtualDisplay->stopVirtualDisplay(); });
    // The secondary windows: our own executable, linked back over a local
    // socket; every presentation's end closes them.
    m_windows = std::make_unique<SubWindowHost>();
    // The facade borrows everything in this struct, so the sender, sound switcher, source model,
    // remote screens and screen extension all have to exist by now.
    MediaFacade::Parts mediaParts{m_sender, m_audio, m_sources.get(), {}, m_remoteScreens->videoSink()};
    mediaParts.virtualDisplay = virtualDisplay;
    mediaParts.screenExtension = m_screenExtension.get();
    mediaParts.remoteInput = m_remoteScreens->input();
    // Reads m_debugSwitches through this object because that member is made only near the end of
    // the constructor. Calling it earlier would go through a null pointer. Asking each time also
    // lets the overlay follow a switch changed while the program runs.
    mediaParts.debugOverlayOn = [this] { return m_debugSwitches->flagsInForce().showDebugOverlay; };
    m_media = std::make_unique<MediaFacade>(std::move(mediaParts));
    m_windowFacade = std::make_unique<WindowFacade>(m_windows.get());
    m_views = std::make_unique<ViewStateNotifier>();
    m_sharingTime = std::make_unique<SharingTime>(nullptr, nullptr);
    // Demo mode: its own timer on the same counter, and no controller, sender
    // or tracker at all.
    m_sharingState = std::make_unique<SharingStateModel>(SharingStateModel::Parts{
        m_sharingTime.get(), [] { return DemoEntry::fromPreferences(Preferences::instance()); }, nullptr});

    RtcSenderAdapter::Options adapter;
    adapter.sender = m_sender;
    adapter.audioOutputSwitcher = m_audio;
    AppConfig *config = &m_parts.config;
    // Asks the configuration on each call and keeps no list of its own here. The controller's
    // environment below differs: it reads the API base and the receiver port once, at
    // construction.
    adapter.encoderProfiles = [config] { return config->encoderProfiles(); };

    PresentControllerEnvironment env = PresentControllerEnvironment::standard();
    // The controller does not see the sender itself but this adapter, which brings together the
    // sender, the sound switcher and the encoder profiles. The adapter is shared, yet the sender
    // inside it is only borrowed.
    env.rtcSender = std::make_shared<RtcSenderAdapter>(std::move(adapter));
    env.remoteScreens = m_remoteScreens;
    env.views = m_views.get();
    env.sharingTime = m_sharingTime.get();
    env.tracker = &m_parts.tracker;
    env.apiBase = m_parts.config.apiBaseUrl();
    env.receiverPort = m_parts.config.receiverServicePort();
    env.lookupOptions.tracing = services.requestTracing();
    DisplayCodeStore *codes = &m_parts.displayCodes;
    env.rememberDisplayCode = [codes](const QString &code) { codes->remember(code); };
    // The same stop is also set on the sender above, so one presentation's end can reach the
    // virtual display by two paths.
    env.stopVirtualDisplay = [virtualDisplay] { virtualDisplay->stopVirtualDisplay(); };
    SubWindowHost *windows = m_windows.get();
    env.closeAllSubWindows = [windows] { windows->closeAllSubWindows(); };
    // The environment is moved from here, so anything the controller needs must be filled in above
    // this line.
    m_controller = std::make_unique<PresentController>(std::move(env));

    // Works on the controller and the media facade through raw pointers, so it is made after both
    // and has to go before either.
    m_exit = std::make_unique<ExitProcedure>(m_controller.get(), m_media.get());
    m_updaterRunner = std::make_unique<ProcessUpdaterRunner>();
    UpdateService::Parts update;
    update.manifestUrl = m_parts.config.updateManifestUrl();
    update.appVersion = m_parts.config.appVersion();
    update.connectivity = &m_parts.connectivity;
    update.runner = m_updaterRunner.get();
    update.updaterPath = UpdateService::defaultUpdaterPath();
    update.executablePath = QCoreApplication::applicationFilePath();
    ExitProcedure *exit = m_exit.get();
    // Passes the update service's continuation on to the exit procedure. The raw pointer holds
    // because the destructor resets the update service before the exit procedure. Ending the
    // process is a separate callback, so running the exit procedure from here does not by itself
    // quit.
    update.exitProcedure = [exit](std::function<void()> done) { exit->run(std::move(done)); };
    update.quit = [](int code) { QCoreApplication::exit(code); };
    m_updates = std::make_unique<UpdateService>(std::move(update));
    m_discovery = std::make_unique<DeviceDiscovery>(services.deviceDiscoveryParts());

    m_settingPages = std::make_unique<SettingPageNotifier>(nullptr);
    SettingsActions::Parts settings;
    settings.tracker = &m_parts.tracker;
    UpdateService *updates = m_updates.get();
    // Borrows the update service, which the destructor resets early. No check may be started from
    // a settings page once destruction has begun.
    settings.checkForUpdates = [updates](QObject *page) { updates->checkForSettings(page); };
    settings.textScale = &TextScaleProvider::instance();
    settings.knowledgeBaseSite = deploymentSettings().knowledgeBaseUrl;
    settings.feedbackFormUrl = m_parts.config.feedbackFormUrl();
    m_settingsActions = std::make_unique<SettingsActions>(std::move(settings));

    DebugSwitchPageState::Parts debug;
    debug.store = &Preferences::instance();
    debug.startFlags = m_parts.debugFlags;
    // Gives no value when there are no profiles, none is selected or the selected one has no
    // presets; the last test also guards first(), which must not be called on an empty list. The
    // bitrates shown are those of the first preset, not a span over all presets.
    debug.selectedProfile = [config]() -> std::optional<DebugProfileInfo> {
        const auto profiles = config->encoderProfiles();
        const EncoderProfile *profile = profiles ? profiles->selectedProfile() : nullptr;
        if (!profile || profile->presets.isEmpty())
            return std::nullopt;
        const BitrateRange &range = profile->presets.first().parameters;
        return DebugProfileInfo{profile->name, range.minBitrateKbps, range.maxBitrateKbps};
    };
    // The writer is a child object and so outlives the page state that holds these two callbacks.
    // It is the same writer the sender was given, so changes on the debug page reach the log of a
    // running sender.
    RtcLogWriter *rtcLog = m_rtcLog;
    debug.configureRtcLog = [rtcLog](const QString &folder, bool stats, bool events) {
        rtcLog->configure(folder, stats, events);
    };
    debug.resetRtcLog = [rtcLog] { rtcLog->reset(); };
    debug.shareLogFile = [](LogShareFailure *failure) { return shareLogFile({}, failure); };
    m_debugSwitches = std::make_unique<DebugSwitchPageState>(std::move(debug));
    m_toasts = std::make_unique<ToastCenter>(nullptr);
    m_screenSelection = std::make_unique<ScreenSelectionModel>(nullptr);
    StartupServices *loads = &services;
    // The loader is handed over as a callback on the start-up services, so those have to stay
    // alive for as long as it may be called.
    m_hyphenation = std::make_unique<HyphenationLoad>([loads] { return loads->loadHyphenationPatterns(); });
}

Composition::~Composition()
{
    // Users go before what they use: updates hold the exit procedure, which holds the controller
    // and the media facade. The other members follow in reverse order of declaration, and the
    // child objects last, so the sender is still there when the controller hangs up through it.
    m_discovery.reset();
    // The controller hangs up through the sender: it goes first.
    m_updates.reset();
    m_exit.reset();
    m_controller.reset();
}

// Needs to run before QML first asks for one of these types, since a factory such as
// AppLinkSource::create() looks its object up by name. The strings must match those in the
// factories exactly. Apart from the language objects, the engine gets pointers to objects it does
// not own, so it must not use them after this object is destroyed.
void Composition::provideTo(QQmlEngine *engine)
{
    provideQmlSingleton(engine, "AppConfig", &m_parts.config);
    provideQmlSingleton(engine, "EventTracker", &m_parts.tracker);
    provideQmlSingleton(engine, "DisplayCodeStore", &m_parts.displayCodes);
    provideQmlSingleton(engine, "EulaPreference", &m_parts.eula);
    provideQmlSingleton(engine, "TextScaleProvider", &TextScaleProvider::instance());
    provideQmlSingleton(engine, "AppLinkSource", &AppLinkSource::instance());
    provideQmlSingleton(engine, "Media", m_media.get());
    provideQmlSingleton(engine, "Windows", m_windowFacade.get());
    provideQmlSingleton(engine, "ViewStateNotifier", m_views.get());
    provideQmlSingleton(engine, "SharingTime", m_sharingTime.get());
    provideQmlSingleton(engine, "SharingStateModel", m_sharingState.get());
    provideQmlSingleton(engine, "PresentController", m_controller.get());
    provideQmlSingleton(engine, "UpdateService", m_updates.get());
    provideQmlSingleton(engine, "DeviceDiscovery", m_discovery.get());
    provideQmlSingleton(engine, "SettingPageNotifier", m_settingPages.get());
    provideQmlSingleton(engine, "SettingsActions", m_settingsActions.get());
    provideQmlSingleton(engine, "DebugSwitchPageState", m_debugSwitches.get());
    provideQmlSingleton(engine, "ToastCenter", m_toasts.get());
    provideQmlSingleton(engine, "ScreenSelectionModel", m_screenSelection.get());
    // The language choice and the texts: one of each per engine, which owns
    // them; they read the choice stored when the engine came up.
    auto *language = new l10n::PrefLanguageProvider(Preferences::instance(), engine);
    provideQmlSingleton(engine, "PrefLanguageProvider", language);
    // Built on the language provider made just above, so the two cannot change places. Both have
    // the engine as parent and are deleted with it.
    provideQmlSingleton(engine, "Texts",
                        new l10n::QmlTexts({*language, l10n::MessageLookup::instance(),
                                            *l10n::LocalizationEvents::instance()},
                                           engine));
    provideQmlSingleton(engine, "Hyphenation", m_hyphenation.get());

    const QString providerId = QString::fromLatin1(DesktopSourceImageProvider::kProviderId);
    // The engine takes ownership of an added image provider. The test leaves a provider already
    // registered under this name in place, so a repeated call does not replace one that images may
    // be using.
    if (!engine->imageProvider(providerId))
        engine->addImageProvider(providerId, new DesktopSourceImageProvider(m_sources->thumbnails()));
}

} // namespace quorvel
