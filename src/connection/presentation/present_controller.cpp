// The controller's life: construction, state it shows, the join intent and
// presentEnd, the one place every presentation ends.
#include "connection/presentation/present_controller.h"

#include "base/event_tracking.h"
#include "base/logging.h"
#include "base/qml_singletons.h"
#include "base/stack_trace.h"
#include "connection/presentation/present_controller_detail.h"
#include "common/sharing_time.h"
#include "connection/presentation/remote_screen_session.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>

#include <stdexcept>

namespace quorvel {

using namespace presentation_detail;

PresentController::PresentController(PresentControllerEnvironment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.rtcSender)
        throw std::invalid_argument("PresentController needs an RTC sender");
    if (!m_env.newUuid)
        m_env.newUuid = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    if (!m_env.approvalNumber)
        m_env.approvalNumber = [] { return static_cast<int>(QRandomGenerator::global()->bounded(10000)); };
    if (!m_env.localAddresses)
        m_env.localAddresses = [] { return listLocalAddresses(); };
    if (!m_env.candidates)
        m_env.candidates = [](const DecodedDisplayCode &code, const QStringList &locals) {
            return candidateAddresses(code, locals);
        };
    if (!m_env.sharingTime) {
        m_ownSharingTime = std::make_unique<SharingTime>(nullptr, nullptr);
        m_env.sharingTime = m_ownSharingTime.get();
    }
    m_sharingTime = m_env.sharingTime;
    if (!m_env.views) {
        m_ownViews = std::make_unique<ViewStateNotifier>();
        m_env.views = m_ownViews.get();
    }
    m_viewStateNotifier = m_env.views;
    m_tracker = m_env.tracker ? m_env.tracker : &EventTracker::instance();
    m_sessionId = m_env.newUuid();

    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    m_reconnectTimer->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5% early
    QObject::connect(m_reconnectTimer, &QTimer::timeout, this, &PresentController::onChannelReconnectTimeout);
    m_sharingTimer = new QTimer(this);
    m_sharingTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_sharingTimer, &QTimer::timeout, this, &PresentController::onSharingTick);
}

PresentController::~PresentController()
{
    if (m_remoteScreen)
        m_remoteScreen->close();
    m_remoteScreen.reset();
    abandonConnector();
    dropDirectClient();
    if (m_channel)
        m_channel->close();
}

PresentController *PresentController::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<PresentController>(engine, "PresentController");
}

ViewStateNotifier &PresentController::views()
{
    return m_viewStateNotifier ? *m_viewStateNotifier : *m_env.views;
}

// ---- connect and channel life ----

void PresentController::presentEnd(bool fullReset)
{
    // A remote screen ends with the connection it came over.
    dropRemoteScreen();
    try {
        m_env.rtcSender->close();
        closeChannel();
    } catch (const std::exception &e) {
        appLogger().severe(QStringLiteral("presentEnd"), QString::fromLocal8Bit(e.what()), currentStackTrace(1));
    } catch (...) {
        appLogger().severe(QStringLiteral("presentEnd"), QStringLiteral("unknown exception"), currentStackTrace(1));
    }
    stopSharingTimer();
    if (fullReset) {
        clearConnectError();
        Q_EMIT returnToHome();
        views().toIdle();
    }
    if (m_env.closeAllSubWindows)
        m_env.closeAllSubWindows();
    Q_EMIT presentEnded(fullReset);
}

void PresentController::setJoinIntent(JoinIntentType intent)
{
    m_joinIntent = intent;
    Q_EMIT changed();
}

QString PresentController::joinIntentText() const { return text(enumName(m_joinIntent)); }

void PresentController::setJoinIntentText(const QString &intent)
{
    if (intent == QLatin1String("remoteScreen"))
        setJoinIntent(JoinIntentType::remoteScreen);
    else if (intent == QLatin1String("present"))
        setJoinIntent(JoinIntentType::present);
    else
        appLogger().warning(QStringLiteral("Unknown join intent ") + intent);
}

} // namespace quorvel
