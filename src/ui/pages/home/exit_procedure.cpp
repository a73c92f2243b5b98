#include "ui/pages/home/exit_procedure.h"

#include "media/media_facade.h"

#include <QTimer>

namespace quorvel {

ExitProcedure::ExitProcedure(PresentationExitPort *presentation, MediaFacade *media, QObject *parent)
    : QObject(parent), m_presentation(presentation), m_media(media)
{
}

void ExitProcedure::run(std::function<void()> done)
{
    // Errors inside the controller are its own to log; the procedure goes on.
    if (m_presentation) {
        m_presentation->stopPresent();
        // Full reset off: the program is about to end, the page need not go back.
        m_presentation->presentEnd(false);
    }
    QTimer::singleShot(kRestoreDelayMs, this, [this, done = std::move(done)] { restoreAudioOutput(done); });
}

void ExitProcedure::restoreAudioOutput(std::function<void()> done)
{
    if (!m_media) {
        done();
        return;
    }
    QPointer<ExitProcedure> self(this);
    m_media->restoreAudioOutput([self, done] {
        if (self)
            done();
    });
}

} // namespace quorvel
