#pragma once
// The screen-state service: tells the program when the display sleeps, wakes,
// locks or unlocks. The platform's facility sits behind ScreenStateSource
// (screen_state_linux.cpp: the session's screen saver and the login
// manager's sleep signal over D-Bus); tests hand in a fake.

#include <QObject>
#include <QString>

#include <memory>

namespace quorvel {

class EventTracker;

enum class ScreenStateEvent { sleep, awaked, locked, unlocked };

// "sleep", "awaked", "locked", "unlocked".
QString screenStateEventName(ScreenStateEvent event);

// The platform's screen-state facility: emits changed() for every change it
// sees.
class ScreenStateSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed(quorvel::ScreenStateEvent event);
};

// One for the process: forwards every change of its source as event().
class ScreenStateService : public QObject
{
    Q_OBJECT

public:
    explicit ScreenStateService(std::unique_ptr<ScreenStateSource> source, QObject *parent = nullptr);
    ~ScreenStateService() override;

Q_SIGNALS:
    void event(quorvel::ScreenStateEvent event);

private:
    std::unique_ptr<ScreenStateSource> m_source;
};

// The start-up's listener: logs INFO "screen_<name>" ("screen_locked", ...)
// and sends the diagnostic event of the same name.
void onScreenStateEvent(EventTracker &tracker, ScreenStateEvent event);

} // namespace quorvel
