#pragma once
// Every preference key the program stores, with its default when absent.

namespace quorvel::prefkeys {

inline constexpr const char *kShowEula = "app_showEULA";                // bool, true
inline constexpr const char *kInstanceId = "app_instanceId";            // text, "" (made anew)
inline constexpr const char *kLanguage = "app_language";                // text, "" (system)
inline constexpr const char *kTextSize = "app_textSize";                // double, 1
inline constexpr const char *kSelectedProfile = "SelectedProfile";      // text
inline constexpr const char *kShowDebugOverlay = "ShowDebugOverlay";    // bool, false
inline constexpr const char *kIceGatheringContinually = "IceGatheringContinually"; // bool, true

// The display code and password that open the hidden demo mode.
inline constexpr const char *kDemoDisplayCode = "demo_displayCode";    // text, "58213946702"
inline constexpr const char *kDemoPassword = "demo_password";          // text, "4729"

inline constexpr const char *kSelectedProfileDefault = "video_quality_first";
inline constexpr bool kShowDebugOverlayDefault = false;
inline constexpr bool kIceGatheringContinuallyDefault = true;
inline constexpr const char *kDemoDisplayCodeDefault = "58213946702";
inline constexpr const char *kDemoPasswordDefault = "4729";

} // namespace quorvel::prefkeys
