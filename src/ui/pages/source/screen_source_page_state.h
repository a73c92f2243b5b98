#pragma once
// The two checks the screen-source page runs before it opens its dialog:
// whether a virtual extended screen can be made, and whether the virtual
// audio device for the computer's sound is missing.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QTimer;

namespace quorvel {

class ScreenSourcePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The app's AudioOutputSwitcher, taken from the app-wide objects when the
    // page is made; tests set their own. None counts as a missing driver.
    Q_PROPERTY(QObject *audioOutputSwitcher READ audioOutputSwitcher WRITE setAudioOutputSwitcher
                   NOTIFY audioOutputSwitcherChanged)

public:
    // A switcher that has not answered by then is taken at its last answer.
    static constexpr int kDriverCheckTimeoutMs = 2000;

    explicit ScreenSourcePageState(QObject *parent = nullptr);

    QObject *audioOutputSwitcher() const { return m_audioSwitcher; }
    void setAudioOutputSwitcher(QObject *switcher);

    // Runs both checks; checksFinished follows once, later on the event loop.
    Q_INVOKABLE void runChecks();

Q_SIGNALS:
    void audioOutputSwitcherChanged();
    void checksFinished(bool virtualDisplaySupported, bool audioDriverMissing);

private:
    void finish(bool audioDriverMissing);

    QPointer<QObject> m_audioSwitcher;
    QTimer *m_timeout = nullptr;
    bool m_running = false;
    QMetaObject::Connection m_answer;
};

} // namespace quorvel
