#pragma once
// The program's exit procedure: the presentation is stopped (the receiver is
// told) and ended, and after a short wait the user's sound output is put back.
// Closing the main window and starting the updater both run it before the
// program ends, so the sound is never left on the virtual device.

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

    // `presentController` needs stopPresent() and presentEnd(bool); without
    // `media` there is no sound output to restore.
    ExitProcedure(QObject *presentController, MediaFacade *media, QObject *parent = nullptr);

    void setPresentController(QObject *controller) { m_presentController = controller; }
    void setMedia(MediaFacade *media) { m_media = media; }

    // Runs the procedure; `done` runs at its end (not when this object has
    // gone first).
    void run(std::function<void()> done);

private:
    void restoreAudioOutput(std::function<void()> done);

    QPointer<QObject> m_presentController;
    QPointer<MediaFacade> m_media;
};

} // namespace quorvel
