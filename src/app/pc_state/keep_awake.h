#pragma once
// The keep-awake service: keeps the display on while media flows. The
// platform's switch sits behind DisplayInhibitor (keep_awake_linux.cpp: the
// session's screen saver inhibition over D-Bus); tests hand in a fake. The
// switch is not reference-counted: the last scene applied wins.

#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

enum class AppScene { rtcPublishing, rtcHangUp, rtcRemoteScreenDisplaying, rtcRemoteScreenHangUp };

// "AppScene.rtcPublishing", ...
QString appSceneText(AppScene scene);

class DisplayInhibitor
{
public:
    virtual ~DisplayInhibitor() = default;
    // Switches keep-awake on or off; `done` runs once the switch has been
    // made (true) or could not be (false). A switch that is not available
    // answers false and never fails the caller.
    virtual void setInhibited(bool on, std::function<void(bool ok)> done) = 0;
};

class WakelockService
{
public:
    explicit WakelockService(std::unique_ptr<DisplayInhibitor> inhibitor);
    ~WakelockService();

    // Publishing and a shown remote screen switch keep-awake on, the two
    // hang-ups switch it off; "Wakelock enabled: <scene>" or "Wakelock
    // disabled: <scene>" is logged once the switch has been made.
    void applyScene(AppScene scene);

private:
    std::unique_ptr<DisplayInhibitor> m_inhibitor;
};

} // namespace quorvel
