/*
 * Turns a key event into a USB HID usage by scanning one constant table, either by Linux input
 * code or by Qt key. On the xcb platform the scan code is tried first, since it names the physical
 * key whatever the layout; if it finds no row, or on another platform, the Qt key decides. A
 * result of 0 means no key, which TouchForwarder::sendKey takes as nothing to send.
 */
#include "media/remote_screen/usb_hid_keys.h"

#include <QString>

#include <array>

namespace quorvel {

namespace {

// One physical key: its HID usage (keyboard page), its Linux input code and
// the Qt key it gives on a US layout (0: none to fall back on).
struct KeyRow {
    // Low 16 bits of the result; the page is ORed in on return, so 0x04 becomes 0x00070004.
    uint16_t usage;
    uint16_t evdev;
    int qtKey;
};

// A Qt key may stand in both the main block and the keypad block, as Key_1 does in rows 0x1E and
// 0x59. A new keypad row must also be covered by isKeypadRow, or the two are not told apart.
constexpr KeyRow kKeys[] = {
    {0x04, 30, Qt::Key_A}, {0x05, 48, Qt::Key_B}, {0x06, 46, Qt::Key_C}, {0x07, 32, Qt::Key_D},
    {0x08, 18, Qt::Key_E}, {0x09, 33, Qt::Key_F}, {0x0A, 34, Qt::Key_G}, {0x0B, 35, Qt::Key_H},
    {0x0C, 23, Qt::Key_I}, {0x0D, 36, Qt::Key_J}, {0x0E, 37, Qt::Key_K}, {0x0F, 38, Qt::Key_L},
    {0x10, 50, Qt::Key_M}, {0x11, 49, Qt::Key_N}, {0x12, 24, Qt::Key_O}, {0x13, 25, Qt::Key_P},
    {0x14, 16, Qt::Key_Q}, {0x15, 19, Qt::Key_R}, {0x16, 31, Qt::Key_S}, {0x17, 20, Qt::Key_T},
    {0x18, 22, Qt::Key_U}, {0x19, 47, Qt::Key_V}, {0x1A, 17, Qt::Key_W}, {0x1B, 45, Qt::Key_X},
    {0x1C, 21, Qt::Key_Y}, {0x1D, 44, Qt::Key_Z},
    {0x1E, 2, Qt::Key_1}, {0x1F, 3, Qt::Key_2}, {0x20, 4, Qt::Key_3}, {0x21, 5, Qt::Key_4},
    {0x22, 6, Qt::Key_5}, {0x23, 7, Qt::Key_6}, {0x24, 8, Qt::Key_7}, {0x25, 9, Qt::Key_8},
    {0x26, 10, Qt::Key_9}, {0x27, 11, Qt::Key_0},
    {0x28, 28, Qt::Key_Return}, {0x29, 1, Qt::Key_Escape}, {0x2A, 14, Qt::Key_Backspace},
    {0x2B, 15, Qt::Key_Tab}, {0x2C, 57, Qt::Key_Space}, {0x2D, 12, Qt::Key_Minus},
    {0x2E, 13, Qt::Key_Equal}, {0x2F, 26, Qt::Key_BracketLeft}, {0x30, 27, Qt::Key_BracketRight},
    {0x31, 43, Qt::Key_Backslash}, {0x33, 39, Qt::Key_Semicolon}, {0x34, 40, Qt::Key_Apostrophe},
    {0x35, 41, Qt::Key_QuoteLeft}, {0x36, 51, Qt::Key_Comma}, {0x37, 52, Qt::Key_Period},
    {0x38, 53, Qt::Key_Slash}, {0x39, 58, Qt::Key_CapsLock},
    {0x3A, 59, Qt::Key_F1}, {0x3B, 60, Qt::Key_F2}, {0x3C, 61, Qt::Key_F3}, {0x3D, 62, Qt::Key_F4},
    {0x3E, 63, Qt::Key_F5}, {0x3F, 64, Qt::Key_F6}, {0x40, 65, Qt::Key_F7}, {0x41, 66, Qt::Key_F8},
    {0x42, 67, Qt::Key_F9}, {0x43, 68, Qt::Key_F10}, {0x44, 87, Qt::Key_F11}, {0x45, 88, Qt::Key_F12},
    {0x46, 99, Qt::Key_Print}, {0x47, 70, Qt::Key_ScrollLock}, {0x48, 119, Qt::Key_Pause},
    {0x49, 110, Qt::Key_Insert}, {0x4A, 102, Qt::Key_Home}, {0x4B, 104, Qt::Key_PageUp},
    {0x4C, 111, Qt::Key_Delete}, {0x4D, 107, Qt::Key_End}, {0x4E, 109, Qt::Key_PageDown},
    {0x4F, 106, Qt::Key_Right}, {0x50, 105, Qt::Key_Left}, {0x51, 108, Qt::Key_Down},
    {0x52, 103, Qt::Key_Up}, {0x53, 69, Qt::Key_NumLock},
    // The keypad: the Qt keys below are looked up only for keypad events.
    {0x54, 98, Qt::Key_Slash}, {0x55, 55, Qt::Key_Asterisk}, {0x56, 74, Qt::Key_Minus},
    {0x57, 78, Qt::Key_Plus}, {0x58, 96, Qt::Key_Enter}, {0x59, 79, Qt::Key_1}, {0x5A, 80, Qt::Key_2},
    {0x5B, 81, Qt::Key_3}, {0x5C, 75, Qt::Key_4}, {0x5D, 76, Qt::Key_5}, {0x5E, 77, Qt::Key_6},
    {0x5F, 71, Qt::Key_7}, {0x60, 72, Qt::Key_8}, {0x61, 73, Qt::Key_9}, {0x62, 82, Qt::Key_0},
    {0x63, 83, Qt::Key_Period}, {0x67, 117, Qt::Key_Equal}, {0x85, 121, Qt::Key_Comma},
    // The rest of the page.
    {0x64, 86, 0}, {0x65, 127, Qt::Key_Menu}, {0x66, 116, Qt::Key_PowerOff},
    {0x68, 183, Qt::Key_F13}, {0x69, 184, Qt::Key_F14}, {0x6A, 185, Qt::Key_F15}, {0x6B, 186, Qt::Key_F16},
    {0x6C, 187, Qt::Key_F17}, {0x6D, 188, Qt::Key_F18}, {0x6E, 189, Qt::Key_F19}, {0x6F, 190, Qt::Key_F20},
    {0x70, 191, Qt::Key_F21}, {0x71, 192, Qt::Key_F22}, {0x72, 193, Qt::Key_F23}, {0x73, 194, Qt::Key_F24},
    {0x7F, 113, Qt::Key_VolumeMute}, {0x80, 115, Qt::Key_VolumeUp}, {0x81, 114, Qt::Key_VolumeDown},
    {0x87, 89, 0}, {0x88, 93, 0}, {0x89, 124, Qt::Key_yen}, {0x8A, 92, Qt::Key_Henkan},
    {0x8B, 94, Qt::Key_Muhenkan}, {0x90, 122, Qt::Key_Hangul}, {0x91, 123, Qt::Key_Hangul_Hanja},
    // Modifiers: Qt cannot tell left from right, so its keys give the left one.
    {0xE0, 29, Qt::Key_Control}, {0xE1, 42, Qt::Key_Shift}, {0xE2, 56, Qt::Key_Alt}, {0xE3, 125, Qt::Key_Meta},
    {0xE4, 97, 0}, {0xE5, 54, 0}, {0xE6, 100, Qt::Key_AltGr}, {0xE7, 126, 0},
};

// Usages 0x64 to 0x66 are not keypad rows, so the range stops at 0x63 and the two later ones are
// named singly.
bool isKeypadRow(uint16_t usage) { return (usage >= 0x54 && usage <= 0x63) || usage == 0x67 || usage == 0x85; }

} // namespace

uint32_t usbHidUsageFromEvdev(uint32_t evdevCode)
{
    for (const KeyRow &row : kKeys) {
        if (row.evdev == evdevCode)
            return kUsbHidKeyboardPage | row.usage;
    }
    return 0;
}

uint32_t usbHidUsageFromQtKey(int qtKey, bool keypad)
{
    // Qt reports Shift+Tab as Key_Backtab, which has no row of its own.
    if (qtKey == Qt::Key_Backtab)
        qtKey = Qt::Key_Tab;
    // Qt's letter keys have the capitals' codes, so a small letter's code such as 0x61 comes down
    // by 32 to Key_A, 0x41.
    if (qtKey >= Qt::Key_A + 32 && qtKey <= Qt::Key_Z + 32)
        qtKey -= 32;
    // The keypad's rows first for keypad events, the main block's otherwise.
    for (const bool keypadRows : {keypad, !keypad}) {
        // Key_1 from the keypad gives 0x59 in the first pass. The second pass catches keys with a
        // row in the other block alone: Key_Home from the keypad ends at 0x4A.
        for (const KeyRow &row : kKeys) {
            // Without the test for 0, an unknown key (qtKey 0) would match the first row that has
            // no Qt key.
            if (row.qtKey != 0 && row.qtKey == qtKey && isKeypadRow(row.usage) == keypadRows)
                return kUsbHidKeyboardPage | row.usage;
        }
    }
    return 0;
}

uint32_t usbHidUsageForKeyEvent(const QString &platformName, uint32_t nativeScanCode, int qtKey, bool keypad)
{
    // X11 key codes are the Linux input codes plus 8.
    if (platformName == QLatin1String("xcb") && nativeScanCode > 8) {
        // Scan code 38 becomes input code 30 and usage 0x04, even where the layout puts another
        // letter there. The check for more than 8 keeps the unsigned subtraction from wrapping.
        if (const uint32_t usage = usbHidUsageFromEvdev(nativeScanCode - 8))
            return usage;
    }
    return usbHidUsageFromQtKey(qtKey, keypad);
}

} // namespace quorvel
