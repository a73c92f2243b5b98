#pragma once
// The program's object graph for tests that load pages: the composition
// root's own wiring, with stand-in start-up services that make no audio
// switcher (nothing touches the machine's sound), fakes of the platform's
// screen-state, connectivity (wifi) and keep-awake facilities, and the
// production flavour (whose update manifest address is a placeholder: no
// check goes out).
// Built once per process; hand it to each engine with provideTo().

#include "app/app_config.h"
#include "app/composition.h"
#include "app/startup_services.h"
#include "base/debug_switches.h"
#include "base/display_code_store.h"
#include "base/eula_preference.h"
#include "base/event_tracking.h"
#include "base/preferences.h"
#include "pc_state_fakes.h"

#include <QQmlEngine>

#include <memory>

namespace quorvel::test {

class TestProgram
{
public:
    static TestProgram &instance()
    {
        static TestProgram program;
        return program;
    }

    void provideTo(QQmlEngine *engine) { composition->provideTo(engine); }

    class Services : public StandInStartupServices
    {
    public:
        AudioOutputSwitcher *createAudioOutputSwitcher(QObject *) override { return nullptr; }
        std::unique_ptr<ScreenStateSource> createScreenStateSource() override
        {
            return std::make_unique<FakeScreenStateSource>();
        }
        std::unique_ptr<ConnectivitySource> createConnectivitySource() override
        {
            return std::make_unique<FakeConnectivitySource>();
        }
        std::unique_ptr<DisplayInhibitor> createDisplayInhibitor() override
        {
            return std::make_unique<FakeDisplayInhibitor>();
        }
        // Discovery sends nothing and browses nothing unless a test that runs
        // in its own network namespace turns it on (realDiscovery), as the
        // probe goes to broadcast and multicast addresses.
        DeviceDiscovery::Parts deviceDiscoveryParts() override
        {
            DeviceDiscovery::Parts parts = StandInStartupServices::deviceDiscoveryParts();
            DnsSdBrowserFactory avahi = parts.createBrowser;
            parts.createBrowser = [this, avahi]() -> std::unique_ptr<DnsSdBrowser> {
                return realDiscovery ? avahi() : nullptr;
            };
            parts.createUdpDiscovery = [this](UdpDiscovery::OnDevice found, UdpDiscovery::OnDevice lost) {
                UdpDiscovery::Options options;
                if (!realDiscovery)
                    options.sendProbe = [](const QByteArray &, const QHostAddress &, quint16) {};
                return std::make_unique<UdpDiscovery>(std::move(found), std::move(lost), options);
            };
            return parts;
        }
        bool realDiscovery = false;
    };

    static std::unique_ptr<ConnectivityMonitor> startedConnectivity(Services &services)
    {
        auto monitor = std::make_unique<ConnectivityMonitor>(services.createConnectivitySource(),
                                                             EventTracker::instance());
        monitor->start();
        return monitor;
    }

    Services services;
    std::unique_ptr<ConnectivityMonitor> connectivity = startedConnectivity(services);
    AppConfig config{productionFlavor(), installedAppVersion(), nullptr, AppConfig::kReceiverServicePort,
                     QString()};
    std::unique_ptr<Composition> composition = std::make_unique<Composition>(Composition::Parts{
        services, EventTracker::instance(), DisplayCodeStore::instance(), EulaPreference::instance(), config,
        *connectivity, loadDebugFlags(Preferences::instance())});
};

} // namespace quorvel::test
