#include "ui/pages/home_page_state.h"

#include "app/logging.h"
#include "app/startup_services.h"
#include "media/plugins/audio_output_switcher.h"

#include <QMetaObject>
#include <QTimer>

namespace quorvel {

HomePageState::HomePageState(QObject *parent) : QObject(parent)
{
    if (AppObjects *objects = AppObjects::current())
        m_audioSwitcher = objects->audioOutputSwitcher();
}

void HomePageState::setPresentController(QObject *controller)
{
    if (m_presentController == controller)
        return;
    m_presentController = controller;
    Q_EMIT presentControllerChanged();
}

void HomePageState::setAudioOutputSwitcher(QObject *switcher)
{
    if (m_audioSwitcher == switcher)
        return;
    m_audioSwitcher = switcher;
    Q_EMIT audioOutputSwitcherChanged();
}

void HomePageState::setDialogOpen(bool open)
{
    if (m_dialogOpen == open)
        return;
    m_dialogOpen = open;
    Q_EMIT exitDialogOpenChanged();
}

void HomePageState::onWindowCloseRequest()
{
    if (m_dialogOpen)
        return;
    setDialogOpen(true);
    Q_EMIT exitDialogRequested();
}

void HomePageState::answerExitDialog(bool exit)
{
    if (!m_dialogOpen || m_shuttingDown)
        return;
    if (!exit) {
        setDialogOpen(false);
        return;
    }
    shutDownForExit();
}

namespace {
// The presentation controller is reached through its meta-object, so a stand-in
// with the same methods serves as well. A missing method is logged and the
// procedure goes on.
void reportMissing(bool called, const char *method)
{
    if (!called)
        appLogger().warning(QStringLiteral("Exit: cannot call ") + QString::fromLatin1(method));
}
} // namespace

void HomePageState::shutDownForExit()
{
    m_shuttingDown = true;
    Q_EMIT shuttingDownChanged();
    // Errors inside the controller are its own to log; the procedure goes on.
    if (m_presentController) {
        reportMissing(QMetaObject::invokeMethod(m_presentController, "stopPresent"), "stopPresent");
        // Full reset off: the window is about to close, the page need not go back.
        reportMissing(QMetaObject::invokeMethod(m_presentController, "presentEnd", Q_ARG(bool, false)),
                      "presentEnd");
    }
    QTimer::singleShot(kRestoreDelayMs, this, &HomePageState::restoreAudioOutput);
}

void HomePageState::restoreAudioOutput()
{
    auto *switcher = qobject_cast<AudioOutputSwitcher *>(m_audioSwitcher.data());
    if (!switcher) {
        finishShutDown();
        return;
    }
    QPointer<HomePageState> self(this);
    switcher->restoreDefaultOutput([self] {
        if (self)
            self->finishShutDown();
    });
}

void HomePageState::finishShutDown()
{
    m_shuttingDown = false;
    Q_EMIT shuttingDownChanged();
    setDialogOpen(false);
    Q_EMIT closeApproved();
}

} // namespace quorvel
