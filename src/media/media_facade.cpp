#include "media/media_facade.h"

#include "base/debug_switches.h"
#include "base/logging.h"
#include "base/qml_singletons.h"
#include "media/capture/desktop_source_list.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/plugins/sub_window_host.h"
#include "media/plugins/virtual_display.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace quorvel {
namespace {
// The pause between minimising the main window and showing the annotation
// window.
constexpr int kAnnotationOpenPauseMs = 50;
} // namespace

MediaFacade::MediaFacade(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_sender(m_parts.sender), m_audio(m_parts.audioOutputSwitcher)
{
    if (!m_parts.screenGeometry)
        m_parts.screenGeometry = [](int index) { return quorvel::screenGeometry(index); };
    if (m_sender) {
        connect(m_sender, &RtcSender::isScreenSourceChanged, this, &MediaFacade::isScreenSourceChanged);
        connect(m_sender->webrtcReconnectState(), &ReconnectStateNotifier::changed, this,
                &MediaFacade::onReconnectStateChanged);
        connect(m_sender, &RtcSender::sessionChanged, this, &MediaFacade::followSession);
        connect(m_sender, &QObject::destroyed, this, [this] {
            m_stats.follow(nullptr);
            Q_EMIT sessionChanged();
            Q_EMIT isScreenSourceChanged();
        });
    }
    if (m_audio) {
        connect(m_audio, &AudioOutputSwitcher::driverMissingChanged, this, &MediaFacade::audioDriverMissingChanged);
        connect(m_audio, &AudioOutputSwitcher::driverChecked, this, &MediaFacade::audioDriverChecked);
    }
    followSession();
}

MediaFacade *MediaFacade::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<MediaFacade>(engine, "Media");
}

void MediaFacade::followSession()
{
    RtcSession *session = m_sender ? m_sender->session() : nullptr;
    m_stats.follow(session ? &session->statistics() : nullptr);
    disconnect(m_touchbackConnection);
    if (session)
        m_touchbackConnection = connect(session, &RtcSession::touchbackEnabledChanged, this,
                                        &MediaFacade::touchbackEnabledChanged);
    Q_EMIT sessionChanged();
    Q_EMIT touchbackEnabledChanged();
}

void MediaFacade::onReconnectStateChanged()
{
    const ChannelReconnectState state = m_sender->webrtcReconnectState()->value();
    Q_EMIT webrtcReconnectStateChanged();
    if (state == ChannelReconnectState::idle)
        return;
    Q_EMIT webrtcReconnect(channelReconnectStateName(state));
    if (state == ChannelReconnectState::success || state == ChannelReconnectState::fail)
        m_sender->webrtcReconnectState()->setValue(ChannelReconnectState::idle);
}

bool MediaFacade::isScreenSource() const { return m_sender && m_sender->isScreenSource(); }

QString MediaFacade::webrtcReconnectState() const
{
    return channelReconnectStateName(m_sender ? m_sender->webrtcReconnectState()->value()
                                              : ChannelReconnectState::idle);
}

bool MediaFacade::hasSession() const { return m_sender && m_sender->session(); }

bool MediaFacade::touchbackEnabled() const
{
    return m_sender && m_sender->session() && m_sender->session()->touchbackEnabled();
}

void MediaFacade::setTouchbackEnabled(bool enabled)
{
    if (m_sender && m_sender->session())
        m_sender->session()->setTouchbackEnabled(enabled);
}

bool MediaFacade::audioDriverMissing() const { return !m_audio || m_audio->driverMissing(); }
QString MediaFacade::audioDriverProblem() const { return m_audio ? m_audio->driverProblem() : QString(); }

void MediaFacade::checkAudioDriver()
{
    if (!m_audio) {
        QTimer::singleShot(0, this, [this] { Q_EMIT audioDriverChecked(true); });
        return;
    }
    m_audio->checkDriver();
}

void MediaFacade::checkVirtualDisplay()
{
    QPointer<MediaFacade> self(this);
    auto answer = [self](bool supported) {
        // Always later on the event loop, as the plug-in may answer at once.
        if (self)
            QTimer::singleShot(0, self, [self, supported] { Q_EMIT self->virtualDisplayChecked(supported); });
    };
    if (!m_parts.virtualDisplay || !m_parts.screenExtension) {
        answer(false);
        return;
    }
    m_parts.virtualDisplay->isSupported([answer](std::optional<bool> supported, const QString &error) {
        if (!error.isEmpty())
            appLogger().warning(QStringLiteral("isSupported"), error);
        answer(supported.value_or(false));
    });
}

void MediaFacade::minimizeWindow()
{
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *candidate : windows) {
            if (candidate->isVisible()) {
                window = candidate;
                break;
            }
        }
    }
    if (!window) {
        appLogger().info(QStringLiteral("Failed to minimize window: 'no window is shown'."));
        return;
    }
    window->showMinimized();
}

void MediaFacade::createFullscreenWindow(const QString &arguments, int monitorIndex)
{
    QPointer<MediaFacade> self(this);
    if (!m_parts.windows) {
        QTimer::singleShot(0, this, [self] {
            if (self)
                Q_EMIT self->fullscreenWindowFailed(QStringLiteral("no secondary windows in this program"));
        });
        return;
    }
    m_parts.windows->createFullscreenWindow(arguments, monitorIndex,
                                            [self](std::optional<qint64> id, const QString &error) {
                                                if (!self)
                                                    return;
                                                if (id)
                                                    Q_EMIT self->fullscreenWindowCreated(*id);
                                                else
                                                    Q_EMIT self->fullscreenWindowFailed(error);
                                            });
}

QList<qint64> MediaFacade::subWindowIds() const
{
    return m_parts.windows ? m_parts.windows->subWindowIds() : QList<qint64>();
}

void MediaFacade::showSubWindow(qint64 windowId)
{
    if (m_parts.windows)
        m_parts.windows->show(windowId);
}

void MediaFacade::openAnnotationWindow(int monitorIndex)
{
    const QList<qint64> open = subWindowIds();
    minimizeWindow();
    QPointer<MediaFacade> self(this);
    QTimer::singleShot(kAnnotationOpenPauseMs, this, [self, open, monitorIndex] {
        if (!self)
            return;
        if (!open.isEmpty()) {
            self->showSubWindow(open.first());
            Q_EMIT self->annotationWindow(QStringLiteral("shown"));
            return;
        }
        if (!self->m_parts.windows) {
            appLogger().warning(QStringLiteral("The annotation window cannot be opened: no secondary windows"));
            Q_EMIT self->annotationWindow(QStringLiteral("failed"));
            return;
        }
        self->m_parts.windows->createFullscreenWindow(
            QStringLiteral(R"({"mode":"desktop_canvas"})"), monitorIndex,
            [self](std::optional<qint64> id, const QString &error) {
                if (!self)
                    return;
                if (!id) {
                    appLogger().warning(QStringLiteral("The annotation window did not open: ") + error);
                    Q_EMIT self->annotationWindow(QStringLiteral("failed"));
                    return;
                }
                self->showSubWindow(*id);
                Q_EMIT self->annotationWindow(QStringLiteral("opened"));
            });
    });
}

void MediaFacade::restoreAudioOutput(std::function<void()> done)
{
    if (!m_audio) {
        if (done)
            done();
        return;
    }
    m_audio->restoreDefaultOutput(std::move(done));
}

bool MediaFacade::debugOverlayOn() const { return showDebugOverlay; }

QRect MediaFacade::screenGeometry(int index) const { return m_parts.screenGeometry(index).value_or(QRect()); }

} // namespace quorvel
