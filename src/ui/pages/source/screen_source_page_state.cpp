#include "ui/pages/source/screen_source_page_state.h"

#include "app/logging.h"
#include "app/startup_services.h"
#include "media/plugins/audio_output_switcher.h"

#include <QTimer>

namespace quorvel {

ScreenSourcePageState::ScreenSourcePageState(QObject *parent)
    : QObject(parent), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    if (AppObjects *objects = AppObjects::current())
        m_audioSwitcher = objects->audioOutputSwitcher();
}

void ScreenSourcePageState::setAudioOutputSwitcher(QObject *switcher)
{
    if (m_audioSwitcher == switcher)
        return;
    m_audioSwitcher = switcher;
    Q_EMIT audioOutputSwitcherChanged();
}

void ScreenSourcePageState::runChecks()
{
    if (m_running)
        return;
    m_running = true;
    auto *switcher = qobject_cast<AudioOutputSwitcher *>(m_audioSwitcher.data());
    if (!switcher) {
        QTimer::singleShot(0, this, [this] { finish(true); });
        return;
    }
    QPointer<AudioOutputSwitcher> guard(switcher);
    m_answer = connect(switcher, &AudioOutputSwitcher::driverChecked, this,
                       [this](bool missing) { finish(missing); });
    disconnect(m_timeout, nullptr, this, nullptr);
    connect(m_timeout, &QTimer::timeout, this, [this, guard] {
        appLogger().warning(QStringLiteral("Audio driver check: no answer, using the last one"));
        finish(!guard || guard->driverMissing());
    });
    m_timeout->start(kDriverCheckTimeoutMs);
    switcher->checkDriver();
}

void ScreenSourcePageState::finish(bool audioDriverMissing)
{
    if (!m_running)
        return;
    m_running = false;
    m_timeout->stop();
    disconnect(m_answer);
    // The virtual-display driver is not part of this build.
    appLogger().info(QStringLiteral("Virtual display support: stand-in, not available in this build yet"));
    Q_EMIT checksFinished(false, audioDriverMissing);
}

} // namespace quorvel
