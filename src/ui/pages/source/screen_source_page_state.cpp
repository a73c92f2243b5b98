/*
 * Collects two independent answers under one deadline and reports them together in a single
 * signal. runChecks() empties both answers and starts the timer; each answer fills its own slot,
 * and finish() runs when both are filled or when the timeout has put fallbacks in the empty ones.
 */
#include "ui/pages/source/screen_source_page_state.h"

#include "base/logging.h"

#include <QTimer>

namespace quorvel {

ScreenSourcePageState::ScreenSourcePageState(QObject *parent) : QObject(parent), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        // This asks whether an answer exists, not what it says: an optional holding false counts
        // as answered. If audio answers "not missing" and the display check stays silent, the
        // signal carries false, false after 2000 ms.
        if (!m_audioDriverMissing) {
            appLogger().warning(QStringLiteral("Audio driver check: no answer, using the last one"));
            m_audioDriverMissing = m_lastAudioDriverMissing;
        }
        if (!m_virtualDisplaySupported) {
            appLogger().warning(QStringLiteral("Virtual display check: no answer, Screen extension is not offered"));
            m_virtualDisplaySupported = false;
        }
        finish();
    });
}

bool ScreenSourcePageState::runChecks()
{
    if (m_running)
        return false;
    m_running = true;
    m_audioDriverMissing.reset();
    m_virtualDisplaySupported.reset();
    m_timeout->start(kDriverCheckTimeoutMs);
    return true;
}

void ScreenSourcePageState::audioDriverChecked(bool missing)
{
    // Answers come on the event loop, after runChecks() returned.
    QTimer::singleShot(0, this, [this, missing] {
        // The first answer wins; a repeated one, or one handled after the run has ended, is
        // dropped.
        if (!m_running || m_audioDriverMissing)
            return;
        m_audioDriverMissing = missing;
        finishWhenAnswered();
    });
}

void ScreenSourcePageState::virtualDisplayChecked(bool supported)
{
    QTimer::singleShot(0, this, [this, supported] {
        if (!m_running || m_virtualDisplaySupported)
            return;
        m_virtualDisplaySupported = supported;
        finishWhenAnswered();
    });
}

void ScreenSourcePageState::finishWhenAnswered()
{
    if (m_audioDriverMissing && m_virtualDisplaySupported)
        finish();
}

void ScreenSourcePageState::finish()
{
    if (!m_running)
        return;
    // Cleared before the signal, so a handler may call runChecks() again. Both optionals must hold
    // a value by now, as they are dereferenced below.
    m_running = false;
    m_timeout->stop();
    appLogger().info(QStringLiteral("Virtual display support: ")
                     + (*m_virtualDisplaySupported ? QStringLiteral("yes") : QStringLiteral("no")));
    Q_EMIT checksFinished(*m_virtualDisplaySupported, *m_audioDriverMissing);
}

} // namespace quorvel
