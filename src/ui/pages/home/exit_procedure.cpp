#include "ui/pages/home/exit_procedure.h"

#include "base/logging.h"
#include "media/media_facade.h"

#include <QMetaObject>
#include <QTimer>

namespace quorvel {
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

ExitProcedure::ExitProcedure(QObject *presentController, MediaFacade *media, QObject *parent)
    : QObject(parent), m_presentController(presentController), m_media(media)
{
}

void ExitProcedure::run(std::function<void()> done)
{
    // Errors inside the controller are its own to log; the procedure goes on.
    if (m_presentController) {
        reportMissing(QMetaObject::invokeMethod(m_presentController, "stopPresent"), "stopPresent");
        // Full reset off: the program is about to end, the page need not go back.
        reportMissing(QMetaObject::invokeMethod(m_presentController, "presentEnd", Q_ARG(bool, false)),
                      "presentEnd");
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
