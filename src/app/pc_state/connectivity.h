#pragma once
// The connectivity monitor: the PC's current network connectivity and its
// changes. The platform's facility sits behind ConnectivitySource
// (connectivity_linux.cpp: the network-information backend where one exists,
// else InterfacePollingConnectivity); tests hand in a fake.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel {

class EventTracker;

enum class ConnectivityResult { bluetooth, wifi, ethernet, mobile, none, vpn, other };

// "bluetooth", "wifi", ..., and the text form "ConnectivityResult.<name>".
QString connectivityResultName(ConnectivityResult result);
QString connectivityResultText(ConnectivityResult result);

// The platform's connectivity facility.
class ConnectivitySource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Answers the current connectivity, now or later.
    virtual void check(std::function<void(ConnectivityResult)> done) = 0;

Q_SIGNALS:
    void changed(quorvel::ConnectivityResult result);
};

// One network interface as the polling source sees it.
struct InterfaceSummary {
    enum class Kind { ethernet, wifi, mobile, bluetooth, loopback, other };
    Kind kind = Kind::other;
    bool up = false;      // up and running
    QList<QHostAddress> addresses;
};

// The connectivity a set of interfaces gives: the best kind (ethernet, wifi,
// mobile, bluetooth, other) among the interfaces that are up and hold an
// address other than loopback or link-local; "none" when there is no such
// interface.
ConnectivityResult connectivityFromInterfaces(const QList<InterfaceSummary> &interfaces);

// Polls the interface list at an interval and reports each change. Used where
// no network-information backend exists.
class InterfacePollingConnectivity : public ConnectivitySource
{
    Q_OBJECT

public:
    using Lister = std::function<QList<InterfaceSummary>()>;
    static constexpr int kDefaultIntervalMs = 5000;

    // Without a lister, the PC's own interfaces.
    explicit InterfacePollingConnectivity(Lister lister = {}, int intervalMs = kDefaultIntervalMs,
                                          QObject *parent = nullptr);

    void check(std::function<void(ConnectivityResult)> done) override;
    // Reads the interfaces now; changed() follows a change.
    void poll();

private:
    Lister m_lister;
    QTimer m_timer;
    std::optional<ConnectivityResult> m_last;
};

// The PC's own interfaces.
QList<InterfaceSummary> systemInterfaces();

// One for the process: the last connectivity result ("none" until the first
// check completes) and its changes.
class ConnectivityMonitor : public QObject
{
    Q_OBJECT

public:
    // Without a source until setSource().
    ConnectivityMonitor(std::unique_ptr<ConnectivitySource> source, EventTracker &tracker,
                        QObject *parent = nullptr);
    ~ConnectivityMonitor() override;

    // Before start() only.
    void setSource(std::unique_ptr<ConnectivitySource> source);

    // Asks the source for the current connectivity, stores it, then follows
    // the source's changes. Not waited for.
    void start();
    // A change: ignored when equal to the last result, else logged, stored and
    // sent as the diagnostic event "network_connectivity".
    void onChanged(ConnectivityResult result);

    ConnectivityResult lastResult() const { return m_last; }
    bool isOffline() const { return m_last == ConnectivityResult::none; }

Q_SIGNALS:
    void lastResultChanged();

private:
    void setLast(ConnectivityResult result);

    std::unique_ptr<ConnectivitySource> m_source;
    EventTracker &m_tracker;
    ConnectivityResult m_last = ConnectivityResult::none;
    bool m_started = false;
};

} // namespace quorvel
