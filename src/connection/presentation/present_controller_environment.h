#pragma once
// Everything the presentation controller and its parts reach outside
// themselves; tests replace any part. The composition root fills it once.

#include "common/remote_screen_port.h"
#include "connection/channel/channel_connector.h"
#include "connection/presentation/rtc_sender_port.h"

#include <chrono>
#include <functional>
#include <memory>

namespace quorvel {

class EventTracker;
class SharingTime;
class ViewStateNotifier;

struct PresentControllerEnvironment {
    std::shared_ptr<RtcSenderPort> rtcSender;
    // The media side of remote screens; remote-screen descriptions fail
    // (toast, close) without one.
    std::shared_ptr<RemoteScreenPort> remoteScreens;
    ChannelClient::SocketFactory createDirectSocket;
    ChannelClient::SocketFactory createTunnelSocket;
    // Quick connect's sockets; the quick-connect kind when none.
    ChannelClient::SocketFactory createQuickConnectSocket;
    // The PC's interface addresses and the candidates they give; tests pin them.
    std::function<QStringList()> localAddresses;
    std::function<QStringList(const DecodedDisplayCode &, const QStringList &)> candidates;
    int receiverPort = 5100;
    QString apiBase;
    // The tunnel-URL lookup; the cloud lookup with apiBase when empty.
    FetchTunnelUrl fetchTunnelUrl;
    InstanceLookupOptions lookupOptions;
    std::chrono::milliseconds reconnectDeadline{10000};
    std::chrono::milliseconds sharingTick{1000};
    // 0 to 9999, for the host-approval code.
    std::function<int()> approvalNumber;
    std::function<QString()> newUuid;
    std::function<void(const QString &displayCode)> rememberDisplayCode;
    std::function<void()> closeAllSubWindows;
    // Stops the virtual display of Screen extension (the source dialog closed
    // without a choice).
    std::function<void()> stopVirtualDisplay;
    // The page state the controller writes, the sharing-time counter and the
    // event tracker its events go to; the controller keeps its own of each
    // that is not given (its own tracker has no services: events go nowhere).
    ViewStateNotifier *views = nullptr;
    SharingTime *sharingTime = nullptr;
    EventTracker *tracker = nullptr;

    // The connection layer's own parts: real sockets, interfaces, candidates
    // and the cloud lookup. The RTC sender and the stores are the composition
    // root's to add.
    static PresentControllerEnvironment standard();
};

} // namespace quorvel
