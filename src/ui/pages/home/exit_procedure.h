#pragma once
// The program's exit procedure: the presentation is stopped (the receiver is
// told) and ended, and after a short wait the user's sound output is put back.
// Closing the main window and starting the updater both run it before the
// program ends, so the sound is never left on the virtual device.

#include "common/presentation_exit_port.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quorvel {

class MediaFacade;

class ExitProcedure : public QObject
{
    Q_OBJECT

public:
    // Time between ending the presentation and restoring the audio output.
    static constexpr int kRestoreDelayMs = 100;

    // Without `presentation` there is none to end, without `media` no sound
    // output to restore. The presentation must outlive the procedure's runs.
    ExitProcedure(PresentationExitPort *presentation, MediaFacade *media, QObject *parent = nullptr);

    void setPresentation(PresentationExitPort *presentation) { m_presentation = presentation; }
    void setMedia(MediaFacade *media) { m_media = media; }

    // Runs the procedure; `done` runs at its end (not when this object has
    // gone first).
    void run(std::function<void()> done);

private:
    void restoreAudioOutput(std::function<void()> done);

    PresentationExitPort *m_presentation = nullptr;
    QPointer<MediaFacade> m_media;
};

} // namespace quorvel
