#include "ui/pages/home_page_state.h"

#include "app/logging.h"

#include <QMetaObject>
#include <QTimer>

namespace quorvel {

namespace {
QPointer<QObject> &appSwitcherSlot()
{
    static QPointer<QObject> slot;
    return slot;
}
} // namespace

HomePageState::HomePageState(QObject *parent)
    : QObject(parent), m_audioSwitcher(appAudioOutputSwitcher())
{
}

void HomePageState::setAppAudioOutputSwitcher(QObject *switcher)
{
    appSwitcherSlot() = switcher;
}

QObject *HomePageState::appAudioOutputSwitcher()
{
    return appSwitcherSlot();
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
// The collaborators are reached through their meta-objects, so the shell depends
// on their names only. A missing method is logged and the procedure goes on.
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
        const bool typed = m_presentController->metaObject()->indexOfMethod("presentEnd(bool)") >= 0;
        reportMissing(typed ? QMetaObject::invokeMethod(m_presentController, "presentEnd",
                                                        Q_ARG(bool, false))
                            : QMetaObject::invokeMethod(m_presentController, "presentEnd",
                                                        Q_ARG(QVariant, QVariant(false))),
                      "presentEnd");
    }
    QTimer::singleShot(kRestoreDelayMs, this, &HomePageState::finishShutDown);
}

void HomePageState::finishShutDown()
{
    if (m_audioSwitcher) {
        reportMissing(QMetaObject::invokeMethod(m_audioSwitcher, "restoreDefaultOutput"),
                      "restoreDefaultOutput");
    }
    m_shuttingDown = false;
    Q_EMIT shuttingDownChanged();
    setDialogOpen(false);
    Q_EMIT closeApproved();
}

} // namespace quorvel
