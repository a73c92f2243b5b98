// The controller: the parts built and linked, the message table, the join
// intent and presentEnd, the one place every presentation ends.
#include "connection/presentation/present_controller.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/qml_singletons.h"
#include "base/stack_trace.h"
#include "common/sharing_time.h"
#include "connection/presentation/present_controller_detail.h"
#include "connection/presentation/sharing_clock.h"

#include <QRandomGenerator>
#include <QUuid>

#include <stdexcept>

namespace quorvel {

using namespace presentation_detail;

namespace {

// Gives the 36-character form with hyphens and without the surrounding braces.
QString randomUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The upper bound is exclusive, so the result runs from 0 to 9999. It is a plain number: 42 stays
// 42, without leading zeros.
int randomApprovalNumber() { return static_cast<int>(QRandomGenerator::global()->bounded(10000)); }

} // namespace

// Fills in the sockets, addresses and generators but sets no RTC sender, which the caller must add
// before building a controller. It sets no quick connect socket factory or tunnel lookup either;
// ChannelLife has its own fallback for those two.
PresentControllerEnvironment PresentControllerEnvironment::standard()
{
    PresentControllerEnvironment env;
    env.createDirectSocket = [](const QString &url, bool reconnect) {
        return ChannelSocket::create(ChannelSocketKind::direct, url, reconnect);
    };
    env.createTunnelSocket = [](const QString &url, bool reconnect) {
        return ChannelSocket::create(ChannelSocketKind::tunnel, url, reconnect);
    };
    env.localAddresses = listLocalAddresses;
    env.candidates = candidateAddresses;
    env.approvalNumber = randomApprovalNumber;
    env.newUuid = randomUuid;
    env.closeAllSubWindows = [] {
        appLogger().fine(QStringLiteral("closeAllSubWindows: stand-in, no window utility wired in"));
    };
    return env;
}

PresentController::PresentController(PresentControllerEnvironment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    // The one dependency without a fallback, checked before any part is built.
    if (!m_env.rtcSender)
        throw std::invalid_argument("PresentController needs an RTC sender");
    // The gaps are filled before the parts are built, because they receive m_env by reference and
    // call these functions without testing them.
    if (!m_env.newUuid)
        m_env.newUuid = randomUuid;
    if (!m_env.approvalNumber)
        m_env.approvalNumber = randomApprovalNumber;
    if (!m_env.localAddresses)
        m_env.localAddresses = listLocalAddresses;
    if (!m_env.candidates)
        m_env.candidates = candidateAddresses;
    // The environment holds raw pointers. A tracker, sharing time or page state made here is owned
    // by the controller; one passed in stays the caller's and has to outlive it.
    if (!m_env.tracker) {
        m_ownTracker = std::make_unique<EventTracker>(nullptr);
        m_env.tracker = m_ownTracker.get();
    }
    if (!m_env.sharingTime) {
        m_ownSharingTime = std::make_unique<SharingTime>(nullptr, nullptr);
        m_env.sharingTime = m_ownSharingTime.get();
    }
    if (!m_env.views) {
        m_ownViews = std::make_unique<ViewStateNotifier>();
        m_env.views = m_ownViews.get();
    }
    // Starts as the environment's page state; each connect or quick connect may switch it through
    // the useViews hook.
    m_views = m_env.views;
    EventTracker &tracker = *m_env.tracker;

    // The parts reach each other only through these hooks. They capture the controller and read
    // m_flow, m_channel or m_remote when called, so they can name parts not built yet, but none
    // may be called before its target exists.
    ChannelLife::Hooks channel;
    channel.endPresentation = [this](bool fullReset) { presentEnd(fullReset); };
    channel.castFailed = [this] { m_flow->reportCastFailure(); };
    channel.message = [this](const ChannelMessage &message, const QString &displayCode) {
        m_routes.dispatch(message, displayCode);
    };
    channel.peerWasConnected = [this] { return m_env.rtcSender->wasConnected(); };
    channel.useViews = [this](ViewStateNotifier *views) { m_views = views; };
    m_channel = std::make_unique<ChannelLife>(m_env, tracker, std::move(channel));

    PresentFlow::Hooks flow;
    flow.views = [this]() -> ViewStateNotifier & { return views(); };
    flow.send = [this](const ChannelMessage &message) { return m_channel->send(message); };
    flow.participatorId = [this] { return m_channel->participatorId(); };
    flow.endPresentation = [this] { presentEnd(); };
    flow.closeRemoteScreen = [this] { closeRemoteScreen(); };
    flow.startRemoteScreen = [this] { m_remote->start(); };
    flow.stopReconnectTimer = [this] { m_channel->stopReconnectTimer(); };
    m_flow = std::make_unique<PresentFlow>(m_env, *m_env.sharingTime, tracker, std::move(flow));

    RemoteScreenFlow::Hooks remote;
    remote.views = [this]() -> ViewStateNotifier & { return views(); };
    // Asked for at each use, because the channel changes with every connect and is null after a
    // close.
    remote.channel = [this] { return m_channel->channel(); };
    remote.moderatorMode = [this] { return moderatorMode(); };
    remote.stopSharingTime = [this] { m_flow->clock().stop(); };
    remote.closeReception = [this] { closeRemoteScreen(); };
    m_remote = std::make_unique<RemoteScreenFlow>(m_env, std::move(remote));

    // The changes of all three parts come out as one signal, so a reader of the controller needs
    // no knowledge of which part holds a value.
    QObject::connect(m_channel.get(), &ChannelLife::changed, this, &PresentController::changed);
    QObject::connect(m_flow.get(), &PresentFlow::changed, this, &PresentController::changed);
    QObject::connect(m_remote.get(), &RemoteScreenFlow::changed, this, &PresentController::changed);
    QObject::connect(m_channel.get(), &ChannelLife::connectFailed, this, &PresentController::connectFailed);
    // The signal carries no argument, so the state name is added here; this connection always
    // reports "fail".
    QObject::connect(m_channel.get(), &ChannelLife::reconnectFailed, this,
                     [this] { Q_EMIT channelReconnect(channelReconnectStateName(ChannelReconnectState::fail)); });
    QObject::connect(m_flow.get(), &PresentFlow::notice, this, &PresentController::notice);
    QObject::connect(&m_flow->clock(), &SharingClock::sharingEnded, this, &PresentController::sharingEnded);
    QObject::connect(m_remote.get(), &RemoteScreenFlow::toast, this, &PresentController::remoteScreenToast);
    // Must follow the creation of the flow and the remote screen part, as the handlers capture
    // their raw pointers.
    fillRoutes();
}

PresentController::~PresentController()
{
    // The reception goes first, then the presentation, then the channel.
    m_remote.reset();
    // The remote screen's hooks use the flow's clock and the channel, and the flow's hooks use the
    // channel, so each goes before what it calls into.
    m_flow.reset();
    m_channel.reset();
}

void PresentController::fillRoutes()
{
    using T = ChannelMessageType;
    // Raw pointers are enough because both parts live until the controller's destructor; replacing
    // either one would require filling the table again.
    PresentFlow *flow = m_flow.get();
    RemoteScreenFlow *remote = m_remote.get();
    // Registered in the long form because it needs the display code, which the typed form leaves
    // out.
    m_routes.on(T::displayStatus, [this, flow](const ChannelMessage &message, const QString &displayCode) {
        const auto &status = *message.as<DisplayStatusMessage>();
        // Tested before anything is changed. The throw is caught by the guard in dispatch, so a
        // message without its flags neither clears the error nor saves the code.
        if (!status.status || !status.status->moderator || !status.status->authorize)
            throw ChannelMessageError("display-status without its status flags");
        // The earlier connect error is cleared and the code remembered only now, when the receiver
        // has sent a complete status, not when the channel merely opened. A quick connect has an
        // empty code, so nothing is remembered for it.
        m_channel->clearConnectError();
        if (!displayCode.isEmpty() && m_env.rememberDisplayCode)
            m_env.rememberDisplayCode(displayCode);
        flow->onDisplayStatus(status);
    });
    m_routes.on<PresentAcceptedMessage>(T::presentAccepted, [flow](const auto &m) { flow->onPresentAccepted(m); });
    m_routes.on<PresentRejectedMessage>(T::presentRejected, [flow](const auto &m) { flow->onPresentRejected(m); });
    m_routes.on<StopPresentMessage>(T::stopPresent, [flow](const auto &) { flow->onStopPresentMessage(); });
    m_routes.on<PresentSignalMessage>(T::presentSignal, [flow](const auto &m) { flow->onPresentSignal(m); });
    m_routes.on<AllowPresentMessage>(T::allowPresent, [flow](const auto &m) { flow->onAllowPresent(m); });
    m_routes.on<JoinDisplayRejectedMessage>(T::joinDisplayRejected, [flow](const auto &m) { flow->onJoinRejected(m); });
    m_routes.on<RemoteScreenStatusMessage>(T::remoteScreenStatus, [remote](const auto &m) { remote->onStatus(m); });
    m_routes.on<RemoteScreenInfoMessage>(T::remoteScreenInfo, [remote](const auto &m) { remote->onRoomInfo(m); });
    m_routes.on<MulticastInfoMessage>(T::multicastInfo, [remote](const auto &m) { remote->onMulticastInfo(m); });
    m_routes.on<RemoteScreenSignalMessage>(T::remoteScreenSignal, [remote](const auto &m) { remote->onSignal(m); });
    m_routes.on<StopRemoteScreenMessage>(T::stopRemoteScreen, [remote](const auto &) { remote->stop(); });
    m_routes.on<InviteRemoteScreenMessage>(T::inviteRemoteScreen, [remote](const auto &) { remote->onInvite(); });
}

// The factory the QML engine calls for a singleton type. It builds nothing itself and returns what
// was provided for that engine under this name.
PresentController *PresentController::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<PresentController>(engine, "PresentController");
}

// The fallback can be dereferenced because the constructor makes sure that m_env.views is set.
ViewStateNotifier &PresentController::views() { return m_views ? *m_views : *m_env.views; }

// ---- connect and channel life ----

void PresentController::connect(const QString &displayCode, const QString &password)
{
    // The form without callbacks uses the environment's page state and turns the result into the
    // connectFinished signal.
    connect(displayCode, password, m_env.views, [this](bool opened) { Q_EMIT connectFinished(opened); });
}

void PresentController::connect(const QString &displayCode, const QString &password,
                                ViewStateNotifier *viewStateNotifier, std::function<void(bool)> onResult)
{
    m_channel->connect(displayCode, password, viewStateNotifier, std::move(onResult));
}

void PresentController::quickConnect(const quorvel::ReceiverDevice &device, const QString &password)
{
    // A string argument cannot say "no password", so an empty one is turned into none here. A
    // password that is present is passed on unchanged.
    quickConnect(password.isEmpty() ? std::nullopt : std::optional<QString>(password), m_env.views, device);
}

void PresentController::quickConnect(const std::optional<QString> &password, ViewStateNotifier *viewStateNotifier,
                                     const ReceiverDevice &device)
{
    m_channel->quickConnect(password, viewStateNotifier, device);
}

// An empty string means that there is no error.
QString PresentController::connectErrorText() const
{
    const auto error = connectErrorValue();
    return error ? channelConnectErrorName(*error) : QString();
}

// Reached from a failed attempt, a missed reconnect deadline, a closed channel and the
// presentation flow. It can thus run inside a ChannelLife callback, and relies on close() not
// calling back into it.
void PresentController::presentEnd(bool fullReset)
{
    // A remote screen ends with the connection it came over.
    m_remote->drop();
    // An exception from closing is logged and goes no further, so the clock still stops and
    // presentEnded is still emitted.
    try {
        m_env.rtcSender->close();
        m_channel->close();
    } catch (const std::exception &e) {
        appLogger().severe(QStringLiteral("presentEnd"), QString::fromLocal8Bit(e.what()), currentStackTrace(1));
    } catch (...) {
        appLogger().severe(QStringLiteral("presentEnd"), QStringLiteral("unknown exception"), currentStackTrace(1));
    }
    m_flow->clock().stop();
    // A failed attempt passes false: the user stays on the page, and ChannelLife sets the new
    // connect error right after this returns. The full form clears the error and sends the page
    // home.
    if (fullReset) {
        m_channel->clearConnectError();
        Q_EMIT returnToHome();
        views().toIdle();
    }
    // Optional: an environment may leave this function empty.
    if (m_env.closeAllSubWindows)
        m_env.closeAllSubWindows();
    // Emitted last, so handlers find the clock stopped and the page state already reset when a
    // full reset was asked for.
    Q_EMIT presentEnded(fullReset);
}

// Narrower than presentEnd: the RTC sender is left alone, the connect error is kept, and neither
// returnToHome nor presentEnded is emitted. The page state goes to idle in every case.
void PresentController::closeRemoteScreen()
{
    m_remote->drop();
    m_channel->close();
    m_flow->clock().stop();
    views().toIdle();
}

// ---- reads ----

QString PresentController::joinIntentText() const { return text(enumName(joinIntent())); }

// The comparison is exact and case-sensitive, so "Present" is unknown. An unknown text is logged
// and leaves the current intent unchanged.
void PresentController::setJoinIntentText(const QString &intent)
{
    if (intent == QLatin1String("remoteScreen"))
        setJoinIntent(JoinIntentType::remoteScreen);
    else if (intent == QLatin1String("present"))
        setJoinIntent(JoinIntentType::present);
    else
        appLogger().warning(QStringLiteral("Unknown join intent ") + intent);
}

// The clock belongs to the flow; this and the functions below only pass through to it, so the
// controller keeps no copy of the time that could go stale.
QString PresentController::totalSharingTime() const { return m_flow->clock().total(); }

void PresentController::setTotalSharingTime(const QString &text) { m_flow->clock().setTotal(text); }

bool PresentController::isSharingTimerRunning() const { return m_flow->clock().isRunning(); }

void PresentController::onSharingTick() { m_flow->clock().tick(); }

} // namespace quorvel
