#pragma once
// The two checks the screen-source page runs before it opens its dialog:
// whether a virtual extended screen can be made, and whether the virtual
// audio device for the computer's sound is missing. The page asks media for
// both (Media.checkVirtualDisplay, Media.checkAudioDriver) and hands the
// answers here; an audio check that does not answer in time is taken at
// media's last answer, a virtual-display check as "not supported".

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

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
    // A check that has not answered by then is taken as said above.
    static constexpr int kDriverCheckTimeoutMs = 2000;

    explicit ScreenSourcePageState(QObject *parent = nullptr);

    // Starts the checks; false when they already run (the page then does not
    // ask media again). checksFinished follows once, later on the event loop.
    Q_INVOKABLE bool runChecks();
    // Media's answers to the two checks.
    Q_INVOKABLE void audioDriverChecked(bool missing);
    Q_INVOKABLE void virtualDisplayChecked(bool supported);

Q_SIGNALS:
    void lastAudioDriverMissingChanged();
    void checksFinished(bool virtualDisplaySupported, bool audioDriverMissing);

private:
    void finishWhenAnswered();
    void finish();

    QTimer *m_timeout = nullptr;
    bool m_running = false;
    bool m_lastAudioDriverMissing = true;
    std::optional<bool> m_audioDriverMissing;
    std::optional<bool> m_virtualDisplaySupported;
};

} // namespace quorvel
