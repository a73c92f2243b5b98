/*
 * Supplies the connectivity source for the platform: Qt's network information backend if it loads
 * and can tell reachability, else interface polling. The backend source computes the whole result
 * anew on each signal and compares it with m_last, which check() and the signal path share.
 */
#include "app/pc_state/pc_state_platform.h"

#include "base/logging.h"

#include <QNetworkInformation>

namespace quorvel {
namespace {

// Reachability is judged first, so a disconnected PC gives none whatever medium is still named.
// Every other state, even Unknown, counts as connected and is then sorted by medium; an unknown
// medium ends as other.
ConnectivityResult fromNetworkInformation(const QNetworkInformation &info)
{
    switch (info.reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return ConnectivityResult::none;
    case QNetworkInformation::Reachability::Unknown:
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    switch (info.transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return ConnectivityResult::ethernet;
    case QNetworkInformation::TransportMedium::WiFi:
        return ConnectivityResult::wifi;
    case QNetworkInformation::TransportMedium::Cellular:
        return ConnectivityResult::mobile;
    case QNetworkInformation::TransportMedium::Bluetooth:
        return ConnectivityResult::bluetooth;
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return ConnectivityResult::other;
}

// The platform's network-information backend (the network manager's on
// Linux), which reports changes as they happen.
class NetworkInformationConnectivity : public ConnectivitySource
{
public:
    explicit NetworkInformationConnectivity(QNetworkInformation *info) : m_info(info)
    {
        // Losing wifi can raise both signals. Each recomputes the full result, so the first that
        // sees none reports it and the second finds no difference.
        const auto report = [this] { reportIfChanged(); };
        connect(info, &QNetworkInformation::reachabilityChanged, this, report);
        connect(info, &QNetworkInformation::transportMediumChanged, this, report);
    }

    void check(std::function<void(ConnectivityResult)> done) override
    {
        // Sets the baseline for reportIfChanged(), so the result given here is not reported again
        // as a change.
        m_last = fromNetworkInformation(*m_info);
        if (done)
            done(m_last);
    }

private:
    void reportIfChanged()
    {
        const ConnectivityResult now = fromNetworkInformation(*m_info);
        if (now == m_last)
            return;
        m_last = now;
        Q_EMIT changed(now);
    }

    // Not owned: this is Qt's process-wide instance.
    QNetworkInformation *m_info;
    ConnectivityResult m_last = ConnectivityResult::none;
};

} // namespace

std::unique_ptr<ConnectivitySource> createPlatformConnectivitySource()
{
    // The backend must be loaded first, since instance() is null until then. Reachability support
    // is required because without it Disconnected, and so none, would not be seen. Medium support
    // is not required; lacking it, a connected PC is reported as other.
    if (QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()
        && QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability)) {
        appLogger().info(QStringLiteral("Connectivity: from the network information backend \"%1\"")
                             .arg(QNetworkInformation::instance()->backendName()));
        return std::make_unique<NetworkInformationConnectivity>(QNetworkInformation::instance());
    }
    appLogger().info(QStringLiteral("Connectivity: no network information backend; the interfaces are "
                                    "polled every %1 s")
                         .arg(InterfacePollingConnectivity::kDefaultIntervalMs / 1000));
    return std::make_unique<InterfacePollingConnectivity>();
}

} // namespace quorvel
