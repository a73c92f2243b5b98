/*
 * Leads a window close through question, shutdown and approval. A close request opens the dialog
 * state; the answer either closes it again or runs the exit procedure, whose callback ends in
 * closeApproved(). The two flags keep a repeated request or answer from starting a second round.
 */
#include "ui/pages/home/home_page_state.h"

#include "base/logging.h"

namespace quorvel {

HomePageState::HomePageState(QObject *parent) : QObject(parent), m_exit(nullptr, nullptr) {}

void HomePageState::setPresentController(QObject *controller)
{
    if (m_presentController == controller)
        return;
    m_presentController = controller;
    Q_EMIT presentControllerChanged();
}

void HomePageState::setMedia(MediaFacade *media)
{
    if (m_media == media)
        return;
    m_media = media;
    Q_EMIT mediaChanged();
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
    // Once shutdown has begun, a further answer is ignored, even a refusal, so the procedure runs
    // to its end.
    if (!m_dialogOpen || m_shuttingDown)
        return;
    if (!exit) {
        setDialogOpen(false);
        return;
    }
    shutDownForExit();
}

void HomePageState::shutDownForExit()
{
    m_shuttingDown = true;
    Q_EMIT shuttingDownChanged();
    QPointer<HomePageState> self(this);
    // The cast gives null both for no controller and for one without the exit interface; just the
    // second case is logged, and the exit continues in both.
    auto *presentation = qobject_cast<PresentationExitPort *>(m_presentController.data());
    if (m_presentController && !presentation)
        appLogger().warning(QStringLiteral("Exit: the presentation controller cannot end the presentation"));
    m_exit.setPresentation(presentation);
    m_exit.setMedia(m_media);
    m_exit.run([self] {
        if (self)
            self->finishShutDown();
    });
}

void HomePageState::finishShutDown()
{
    // Both flags are cleared before closeApproved(), so its handlers see the page back in its idle
    // state.
    m_shuttingDown = false;
    Q_EMIT shuttingDownChanged();
    setDialogOpen(false);
    Q_EMIT closeApproved();
}

} // namespace quorvel
