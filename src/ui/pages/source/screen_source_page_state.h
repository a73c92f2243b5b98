#pragma once
// The two checks the screen-source page runs before it opens its dialog:
// whether a virtual extended screen can be made, and whether the virtual
// audio device for the computer's sound is missing. The page asks media for
// the audio check (Media.checkAudioDriver) and hands its answer here; one
// that does not come in time is taken at media's last answer.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QTimer;

namespace quorvel {

class ScreenSourcePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Media's last answer (Media.audioDriverMissing), used when the check
    // does not answer in time.
    Q_PROPERTY(bool lastAudioDriverMissing MEMBER m_lastAudioDriverMissing NOTIFY lastAudioDriverMissingChanged)

public:
    // A check that has not answered by then is taken at its last answer.
    static constexpr int kDriverCheckTimeoutMs = 2000;

    explicit ScreenSourcePageState(QObject *parent = nullptr);

    // Starts the checks; false when they already run (the page then does not
    // ask media again). checksFinished follows once, later on the event loop.
    Q_INVOKABLE bool runChecks();
    // Media's answer to the audio check.
    Q_INVOKABLE void audioDriverChecked(bool missing);

Q_SIGNALS:
    void lastAudioDriverMissingChanged();
    void checksFinished(bool virtualDisplaySupported, bool audioDriverMissing);

private:
    void finish(bool audioDriverMissing);

    QTimer *m_timeout = nullptr;
    bool m_running = false;
    bool m_lastAudioDriverMissing = true;
};

} // namespace quorvel
