#pragma once
// The physical key of a key event as its USB HID usage (the keyboard page,
// usage page 0x07, written as 0x0007xxxx), which the receiver's key
// messages carry. Our own table from the HID usage tables: by the Linux
// input code of the physical key (X11 key codes are those plus 8), and, where
// the platform gives no scan code (the offscreen platform, synthetic events),
// by the Qt key as a fallback for the keys whose place does not depend on the
// layout's letters.

#include <QtGlobal>

#include <cstdint>

namespace quorvel {

constexpr uint32_t kUsbHidKeyboardPage = 0x00070000;

// 0 when the code names no key of the table.
uint32_t usbHidUsageFromEvdev(uint32_t evdevCode);
// 0 when the key is not in the table. keypad: the key came from the keypad.
uint32_t usbHidUsageFromQtKey(int qtKey, bool keypad);
// The physical key of an event of this platform ("xcb": scan code = X11 key
// code); the Qt key when the scan code gives none. 0: unknown.
uint32_t usbHidUsageForKeyEvent(const QString &platformName, uint32_t nativeScanCode, int qtKey, bool keypad);

} // namespace quorvel
