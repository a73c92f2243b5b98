#pragma once
// The media session's keep-awake calls made scenes of the keep-awake service:
// publishing switches the display's keep-awake on, the hang-up off.

#include "app/pc_state/keep_awake.h"
#include "media/rtc/rtc_types.h"

#include <memory>

namespace quorvel {

class WakelockKeepAwake : public KeepAwakeHook
{
public:
    explicit WakelockKeepAwake(std::shared_ptr<WakelockService> wakelock) : m_wakelock(std::move(wakelock)) {}
    void rtcPublishing() override { m_wakelock->applyScene(AppScene::rtcPublishing); }
    void rtcHangUp() override { m_wakelock->applyScene(AppScene::rtcHangUp); }
    void rtcRemoteScreenDisplaying() override { m_wakelock->applyScene(AppScene::rtcRemoteScreenDisplaying); }
    void rtcRemoteScreenHangUp() override { m_wakelock->applyScene(AppScene::rtcRemoteScreenHangUp); }

private:
    std::shared_ptr<WakelockService> m_wakelock;
};

} // namespace quorvel
