/*
 * Puts one QML-facing object over the media parts given to the constructor. The sender and the
 * audio switcher are held weakly, and the getters that read them fall back to defaults when either
 * is absent or destroyed. Control comes in through the sender's signals: a session change
 * re-points the statistics and the touchback connection, and a reconnect result is announced and
 * then reset to idle. The audio-driver and virtual-display checks return nothing and answer later
 * through signals.
 */
#include "media/media_facade.h"

#include "base/logging.h"
#include "base/qml_singletons.h"
#include "media/capture/desktop_source_list.h"
#include "media/plugins/audio_output_switcher.h"
#include "media/plugins/virtual_display.h"
#include "media/rtc/rtc_sender.h"
#include "media/rtc/rtc_session.h"

#include <QPointer>
#include <QTimer>

namespace quorvel {
MediaFacade::MediaFacade(Parts parts, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)), m_sender(m_parts.sender), m_audio(m_parts.audioOutputSwitcher)
{
    // Filled in here because screenGeometry() calls the function without testing it, and calling
    // an empty std::function throws.
    if (!m_parts.screenGeometry)
        m_parts.screenGeometry = [](int index) { return quorvel::screenGeometry(index); };
    if (m_sender) {
        connect(m_sender, &RtcSender::isScreenSourceChanged, this, &MediaFacade::isScreenSourceChanged);
        connect(m_sender->webrtcReconnectState(), &ReconnectStateNotifier::changed, this,
                &MediaFacade::onReconnectStateChanged);
        connect(m_sender, &RtcSender::sessionChanged, this, &MediaFacade::followSession);
        // The weak pointer is already null when destroyed is emitted, so listeners that read
        // hasSession or isScreenSource again get false. The statistics are detached before those
        // signals go out.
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
    // Picks up a session that began before the connections above existed.
    followSession();
}

MediaFacade *MediaFacade::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<MediaFacade>(engine, "Media");
}

// The old touchback connection is dropped first, so an earlier session that is still alive cannot
// signal for the current one; disconnecting an unset connection does nothing.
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
    // Reset after the announcement, so that a second success in a row is again a change from idle.
    // If the reset signals in turn, this slot runs again and stops at the idle test above.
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

// No switcher counts as a missing driver, with an empty problem text.
bool MediaFacade::audioDriverMissing() const { return !m_audio || m_audio->driverMissing(); }
QString MediaFacade::audioDriverProblem() const { return m_audio ? m_audio->driverProblem() : QString(); }

void MediaFacade::checkAudioDriver()
{
    if (!m_audio) {
        // Posted, so the answer comes after this call has returned; it is dropped if the facade is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { Q_EMIT audioDriverChecked(true); });
        return;
    }
    m_audio->checkDriver();
}

void MediaFacade::checkVirtualDisplay()
{
    // The plug-in may keep the callback longer than the facade lives; the answer is then
    // discarded.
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

void MediaFacade::restoreAudioOutput(std::function<void()> done)
{
    // Without a switcher, done runs before this call returns, so a caller waiting for it still
    // continues.
    if (!m_audio) {
        if (done)
            done();
        return;
    }
    m_audio->restoreDefaultOutput(std::move(done));
}

bool MediaFacade::debugOverlayOn() const { return m_parts.debugOverlayOn && m_parts.debugOverlayOn(); }

QRect MediaFacade::screenGeometry(int index) const { return m_parts.screenGeometry(index).value_or(QRect()); }

} // namespace quorvel
