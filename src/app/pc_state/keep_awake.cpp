/*
 * Translates a scene into keep-awake on or off, passes it to the inhibitor and logs the switch
 * once the inhibitor confirms it.
 */
#include "app/pc_state/keep_awake.h"

#include "base/logging.h"

namespace quorvel {

QString appSceneText(AppScene scene)
{
    switch (scene) {
    case AppScene::rtcPublishing:
        return QStringLiteral("AppScene.rtcPublishing");
    case AppScene::rtcHangUp:
        return QStringLiteral("AppScene.rtcHangUp");
    case AppScene::rtcRemoteScreenDisplaying:
        return QStringLiteral("AppScene.rtcRemoteScreenDisplaying");
    case AppScene::rtcRemoteScreenHangUp:
        return QStringLiteral("AppScene.rtcRemoteScreenHangUp");
    }
    return QString();
}

WakelockService::WakelockService(std::unique_ptr<DisplayInhibitor> inhibitor)
    : m_inhibitor(std::move(inhibitor))
{
}

WakelockService::~WakelockService() = default;

void WakelockService::applyScene(AppScene scene)
{
    const bool on = scene == AppScene::rtcPublishing || scene == AppScene::rtcRemoteScreenDisplaying;
    // Without an inhibitor every scene is accepted and has no effect.
    if (!m_inhibitor)
        return;
    const QString text = appSceneText(scene);
    // The answer may come after this call has returned, so the callback holds its own copies and
    // does not refer to the service. A failed switch logs nothing here.
    m_inhibitor->setInhibited(on, [on, text](bool ok) {
        if (ok)
            appLogger().info((on ? QStringLiteral("Wakelock enabled: ") : QStringLiteral("Wakelock disabled: "))
                             + text);
    });
}

} // namespace quorvel
