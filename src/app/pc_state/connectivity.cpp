/*
 * Reduces a list of network interfaces to one connectivity result and carries its changes to
 * listeners, the log and the event tracker. The polling source obtains the list from its lister,
 * ranks it with connectivityFromInterfaces() and emits changed() when the result differs from the
 * one it remembers. ConnectivityMonitor asks its source once in start(), connects to changed()
 * inside that answer and filters repeats against its own m_last. A source must be set before
 * start() has any effect.
 */
#include "app/pc_state/connectivity.h"

#include "base/event_tracking.h"
#include "base/logging.h"

#include <QNetworkInterface>
#include <QPointer>

#include <array>

namespace quorvel {

QString connectivityResultName(ConnectivityResult result)
{
    switch (result) {
    case ConnectivityResult::bluetooth:
        return QStringLiteral("bluetooth");
    case ConnectivityResult::wifi:
        return QStringLiteral("wifi");
    case ConnectivityResult::ethernet:
        return QStringLiteral("ethernet");
    case ConnectivityResult::mobile:
        return QStringLiteral("mobile");
    case ConnectivityResult::none:
        return QStringLiteral("none");
    case ConnectivityResult::vpn:
        return QStringLiteral("vpn");
    case ConnectivityResult::other:
        return QStringLiteral("other");
    }
    return QString();
}

QString connectivityResultText(ConnectivityResult result)
{
    return QStringLiteral("ConnectivityResult.") + connectivityResultName(result);
}

namespace {

// A link-local address is self-assigned, so an interface holding nothing else does not count as
// connected.
bool isUsableAddress(const QHostAddress &address)
{
    if (address.isNull() || address.isLoopback() || address.isLinkLocal())
        return false;
    return true;
}

} // namespace

ConnectivityResult connectivityFromInterfaces(const QList<InterfaceSummary> &interfaces)
{
    using Kind = InterfaceSummary::Kind;
    // Best first.
    static constexpr std::array<std::pair<Kind, ConnectivityResult>, 5> ranking{{
        {Kind::ethernet, ConnectivityResult::ethernet},
        {Kind::wifi, ConnectivityResult::wifi},
        {Kind::mobile, ConnectivityResult::mobile},
        {Kind::bluetooth, ConnectivityResult::bluetooth},
        {Kind::other, ConnectivityResult::other},
    }};
    // Rank is the outer loop, so the order of the list does not matter: with wifi listed first and
    // ethernet second, both usable, the answer is ethernet. If ethernet has only a link-local
    // address, the search moves on to wifi. Loopback interfaces have no rank and are passed over.
    for (const auto &[kind, result] : ranking) {
        for (const InterfaceSummary &interface : interfaces) {
            if (interface.kind != kind || !interface.up)
                continue;
            for (const QHostAddress &address : interface.addresses) {
                if (isUsableAddress(address))
                    return result;
            }
        }
    }
    return ConnectivityResult::none;
}

QList<InterfaceSummary> systemInterfaces()
{
    QList<InterfaceSummary> out;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        InterfaceSummary summary;
        switch (interface.type()) {
        case QNetworkInterface::Loopback:
            summary.kind = InterfaceSummary::Kind::loopback;
            break;
        case QNetworkInterface::Ethernet:
            summary.kind = InterfaceSummary::Kind::ethernet;
            break;
        case QNetworkInterface::Wifi:
            summary.kind = InterfaceSummary::Kind::wifi;
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee80216:
            summary.kind = InterfaceSummary::Kind::mobile;
            break;
        // Types without a case of their own, such as Virtual, become other and so rank last.
        default:
            summary.kind = InterfaceSummary::Kind::other;
            break;
        }
        const auto flags = interface.flags();
        // Both flags are needed, because an interface can be switched on without being
        // operational, as with an unplugged cable.
        summary.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            summary.addresses << entry.ip();
        out << summary;
    }
    return out;
}

// An empty lister is replaced here, so check() and poll() can call m_lister without testing it.
// The first timed poll comes one full interval after construction.
InterfacePollingConnectivity::InterfacePollingConnectivity(Lister lister, int intervalMs, QObject *parent)
    : ConnectivitySource(parent), m_lister(lister ? std::move(lister) : Lister(systemInterfaces))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &InterfacePollingConnectivity::poll);
    m_timer.start();
}

void InterfacePollingConnectivity::check(std::function<void(ConnectivityResult)> done)
{
    const ConnectivityResult now = connectivityFromInterfaces(m_lister());
    // Remembering the answer keeps the next poll quiet: after check() gives wifi, a poll that
    // finds wifi emits nothing and one that finds ethernet emits changed().
    m_last = now;
    if (done)
        done(now);
}

void InterfacePollingConnectivity::poll()
{
    const ConnectivityResult now = connectivityFromInterfaces(m_lister());
    // An empty m_last equals no result, so a first poll without an earlier check() reports even
    // "none".
    if (m_last == now)
        return;
    m_last = now;
    Q_EMIT changed(now);
}

ConnectivityMonitor::ConnectivityMonitor(std::unique_ptr<ConnectivitySource> source, EventTracker &tracker,
                                         QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_tracker(tracker)
{
}

ConnectivityMonitor::~ConnectivityMonitor() = default;

void ConnectivityMonitor::setSource(std::unique_ptr<ConnectivitySource> source)
{
    // After start() the source passed in is destroyed on return and the current one stays, along
    // with its connection.
    if (!m_started)
        m_source = std::move(source);
}

void ConnectivityMonitor::start()
{
    if (m_started || !m_source)
        return;
    m_started = true;
    // The source may answer later, when the monitor could already be gone; the guarded pointer
    // turns such an answer into a no-op.
    QPointer<ConnectivityMonitor> self(this);
    m_source->check([self](ConnectivityResult result) {
        if (!self)
            return;
        // The first result goes straight to setLast(), so it is neither logged nor tracked. Only
        // changes arriving after this connection pass through onChanged().
        self->setLast(result);
        connect(self->m_source.get(), &ConnectivitySource::changed, self.data(),
                &ConnectivityMonitor::onChanged);
    });
}

void ConnectivityMonitor::onChanged(ConnectivityResult result)
{
    if (result == m_last)
        return;
    appLogger().info(QStringLiteral("Network connectivity has changed to ") + connectivityResultText(result));
    // Stored before the event is sent, so listeners of lastResultChanged() already read the new
    // value from lastResult().
    setLast(result);
    m_tracker.trackDiagnosticEvent(QStringLiteral("network_connectivity"),
                                   {{QStringLiteral("target"), connectivityResultName(result)}});
}

void ConnectivityMonitor::setLast(ConnectivityResult result)
{
    // m_last starts as none, so a first answer of none emits no signal.
    if (m_last == result)
        return;
    m_last = result;
    Q_EMIT lastResultChanged();
}

} // namespace quorvel
