#include "ui/pages/source/screen_source_page_state.h"

#include "base/logging.h"

#include <QTimer>

namespace quorvel {

ScreenSourcePageState::ScreenSourcePageState(QObject *parent) : QObject(parent), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        appLogger().warning(QStringLiteral("Audio driver check: no answer, using the last one"));
        finish(m_lastAudioDriverMissing);
    });
}

bool ScreenSourcePageState::runChecks()
{
    if (m_running)
        return false;
    m_running = true;
    m_timeout->start(kDriverCheckTimeoutMs);
    return true;
}

void ScreenSourcePageState::audioDriverChecked(bool missing)
{
    // Answers come on the event loop, after runChecks() returned.
    QTimer::singleShot(0, this, [this, missing] { finish(missing); });
}

void ScreenSourcePageState::finish(bool audioDriverMissing)
{
    if (!m_running)
        return;
    m_running = false;
    m_timeout->stop();
    // The virtual-display driver is not part of this build.
    appLogger().info(QStringLiteral("Virtual display support: stand-in, not available in this build yet"));
    Q_EMIT checksFinished(false, audioDriverMissing);
}

} // namespace quorvel
