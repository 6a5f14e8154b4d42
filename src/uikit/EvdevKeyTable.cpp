#include "uikit/EvdevKeyTable.h"

#include <Qt>

namespace {

constexpr EvdevKeyRow Row(WORD code, BYTE scan, BYTE ext, WORD vk, Qt::Key key,
                          bool keypad = false) {
    return {code, scan, ext, vk, static_cast<int>(key), keypad};
}

constexpr auto kNoQtKey = static_cast<Qt::Key>(0);

} // namespace

// Sorted by evdev code. Codes 1-88 are the set-1 scan codes themselves for the
// keys without E0; the rest follow the kernel's and HID's numbering.
// clang-format off
const std::array<EvdevKeyRow, kEvdevKeyRowCount> EvdevKeyTable = {{
    Row(1, 0x01, 0, 0x1B, Qt::Key_Escape),
    Row(2, 0x02, 0, 0x31, Qt::Key_1),
    Row(3, 0x03, 0, 0x32, Qt::Key_2),
    Row(4, 0x04, 0, 0x33, Qt::Key_3),
    Row(5, 0x05, 0, 0x34, Qt::Key_4),
    Row(6, 0x06, 0, 0x35, Qt::Key_5),
    Row(7, 0x07, 0, 0x36, Qt::Key_6),
    Row(8, 0x08, 0, 0x37, Qt::Key_7),
    Row(9, 0x09, 0, 0x38, Qt::Key_8),
    Row(10, 0x0A, 0, 0x39, Qt::Key_9),
    Row(11, 0x0B, 0, 0x30, Qt::Key_0),
    Row(12, 0x0C, 0, 0xBD, Qt::Key_Minus),
    Row(13, 0x0D, 0, 0xBB, Qt::Key_Equal),
    Row(14, 0x0E, 0, 0x08, Qt::Key_Backspace),
    Row(15, 0x0F, 0, 0x09, Qt::Key_Tab),
    Row(16, 0x10, 0, 0x51, Qt::Key_Q),
    Row(17, 0x11, 0, 0x57, Qt::Key_W),
    Row(18, 0x12, 0, 0x45, Qt::Key_E),
    Row(19, 0x13, 0, 0x52, Qt::Key_R),
    Row(20, 0x14, 0, 0x54, Qt::Key_T),
    Row(21, 0x15, 0, 0x59, Qt::Key_Y),
    Row(22, 0x16, 0, 0x55, Qt::Key_U),
    Row(23, 0x17, 0, 0x49, Qt::Key_I),
    Row(24, 0x18, 0, 0x4F, Qt::Key_O),
    Row(25, 0x19, 0, 0x50, Qt::Key_P),
    Row(26, 0x1A, 0, 0xDB, Qt::Key_BracketLeft),
    Row(27, 0x1B, 0, 0xDD, Qt::Key_BracketRight),
    Row(28, 0x1C, 0, 0x0D, Qt::Key_Return),
    Row(29, 0x1D, 0, 0xA2, Qt::Key_Control),
    Row(30, 0x1E, 0, 0x41, Qt::Key_A),
    Row(31, 0x1F, 0, 0x53, Qt::Key_S),
    Row(32, 0x20, 0, 0x44, Qt::Key_D),
    Row(33, 0x21, 0, 0x46, Qt::Key_F),
    Row(34, 0x22, 0, 0x47, Qt::Key_G),
    Row(35, 0x23, 0, 0x48, Qt::Key_H),
    Row(36, 0x24, 0, 0x4A, Qt::Key_J),
    Row(37, 0x25, 0, 0x4B, Qt::Key_K),
    Row(38, 0x26, 0, 0x4C, Qt::Key_L),
    Row(39, 0x27, 0, 0xBA, Qt::Key_Semicolon),
    Row(40, 0x28, 0, 0xDE, Qt::Key_Apostrophe),
    Row(41, 0x29, 0, 0xC0, Qt::Key_QuoteLeft),
    Row(42, 0x2A, 0, 0xA0, Qt::Key_Shift),
    Row(43, 0x2B, 0, 0xDC, Qt::Key_Backslash),
    Row(44, 0x2C, 0, 0x5A, Qt::Key_Z),
    Row(45, 0x2D, 0, 0x58, Qt::Key_X),
    Row(46, 0x2E, 0, 0x43, Qt::Key_C),
    Row(47, 0x2F, 0, 0x56, Qt::Key_V),
    Row(48, 0x30, 0, 0x42, Qt::Key_B),
    Row(49, 0x31, 0, 0x4E, Qt::Key_N),
    Row(50, 0x32, 0, 0x4D, Qt::Key_M),
    Row(51, 0x33, 0, 0xBC, Qt::Key_Comma),
    Row(52, 0x34, 0, 0xBE, Qt::Key_Period),
    Row(53, 0x35, 0, 0xBF, Qt::Key_Slash),
    // The key tables know right Shift as an extended key; Windows itself says 0x36 plain.
    Row(54, 0x36, 1, 0xA1, Qt::Key_Shift),
    Row(55, 0x37, 0, 0x6A, Qt::Key_Asterisk, true),
    Row(56, 0x38, 0, 0xA4, Qt::Key_Alt),
    Row(57, 0x39, 0, 0x20, Qt::Key_Space),
    Row(58, 0x3A, 0, 0x14, Qt::Key_CapsLock),
    Row(59, 0x3B, 0, 0x70, Qt::Key_F1),
    Row(60, 0x3C, 0, 0x71, Qt::Key_F2),
    Row(61, 0x3D, 0, 0x72, Qt::Key_F3),
    Row(62, 0x3E, 0, 0x73, Qt::Key_F4),
    Row(63, 0x3F, 0, 0x74, Qt::Key_F5),
    Row(64, 0x40, 0, 0x75, Qt::Key_F6),
    Row(65, 0x41, 0, 0x76, Qt::Key_F7),
    Row(66, 0x42, 0, 0x77, Qt::Key_F8),
    Row(67, 0x43, 0, 0x78, Qt::Key_F9),
    Row(68, 0x44, 0, 0x79, Qt::Key_F10),
    // Num Lock is E0 45 and Pause plain 45, the reverse of the wire, as Windows reports them.
    Row(69, 0x45, 1, 0x90, Qt::Key_NumLock),
    Row(70, 0x46, 0, 0x91, Qt::Key_ScrollLock),
    Row(71, 0x47, 0, 0x67, Qt::Key_7, true),
    Row(72, 0x48, 0, 0x68, Qt::Key_8, true),
    Row(73, 0x49, 0, 0x69, Qt::Key_9, true),
    Row(74, 0x4A, 0, 0x6D, Qt::Key_Minus, true),
    Row(75, 0x4B, 0, 0x64, Qt::Key_4, true),
    Row(76, 0x4C, 0, 0x65, Qt::Key_5, true),
    Row(77, 0x4D, 0, 0x66, Qt::Key_6, true),
    Row(78, 0x4E, 0, 0x6B, Qt::Key_Plus, true),
    Row(79, 0x4F, 0, 0x61, Qt::Key_1, true),
    Row(80, 0x50, 0, 0x62, Qt::Key_2, true),
    Row(81, 0x51, 0, 0x63, Qt::Key_3, true),
    Row(82, 0x52, 0, 0x60, Qt::Key_0, true),
    Row(83, 0x53, 0, 0x6E, Qt::Key_Period, true),
    Row(86, 0x56, 0, 0xE2, kNoQtKey),               // the ISO key beside left Shift
    Row(87, 0x57, 0, 0x7A, Qt::Key_F11),
    Row(88, 0x58, 0, 0x7B, Qt::Key_F12),
    Row(89, 0x73, 0, 0xC1, kNoQtKey),               // Ro; /? on Brazilian keyboards
    Row(92, 0x79, 0, 0x1C, Qt::Key_Henkan),
    Row(93, 0x70, 0, 0xF2, Qt::Key_Hiragana_Katakana),
    Row(94, 0x7B, 0, 0x1D, Qt::Key_Muhenkan),
    Row(96, 0x1C, 1, 0x0101, Qt::Key_Enter, true),
    Row(97, 0x1D, 1, 0xA3, Qt::Key_Control),
    Row(98, 0x35, 1, 0x6F, Qt::Key_Slash, true),
    Row(99, 0x37, 1, 0x2C, Qt::Key_Print),          // Print Screen (SysRq)
    Row(100, 0x38, 1, 0xA5, Qt::Key_AltGr),
    Row(102, 0x47, 1, 0x24, Qt::Key_Home),
    Row(103, 0x48, 1, 0x26, Qt::Key_Up),
    Row(104, 0x49, 1, 0x21, Qt::Key_PageUp),
    Row(105, 0x4B, 1, 0x25, Qt::Key_Left),
    Row(106, 0x4D, 1, 0x27, Qt::Key_Right),
    Row(107, 0x4F, 1, 0x23, Qt::Key_End),
    Row(108, 0x50, 1, 0x28, Qt::Key_Down),
    Row(109, 0x51, 1, 0x22, Qt::Key_PageDown),
    Row(110, 0x52, 1, 0x2D, Qt::Key_Insert),
    Row(111, 0x53, 1, 0x2E, Qt::Key_Delete),
    Row(119, 0x45, 0, 0x13, Qt::Key_Pause),
    Row(121, 0x7E, 0, 0xC2, Qt::Key_Comma, true),   // Brazilian keypad separator
    Row(122, 0x72, 0, 0x15, Qt::Key_Hangul),
    Row(123, 0x71, 0, 0x19, Qt::Key_Hangul_Hanja),
    Row(124, 0x7D, 0, 0xFF, Qt::Key_yen),
    Row(125, 0x5B, 1, 0x5B, Qt::Key_Super_L),
    Row(126, 0x5C, 1, 0x5C, Qt::Key_Super_R),
    Row(127, 0x5D, 1, 0x5D, Qt::Key_Menu),           // the application (menu) key
    Row(210, 0x37, 1, 0x2C, Qt::Key_Print),          // Print on keyboards that say so
}};
// clang-format on

const EvdevKeyRow* FindEvdevKey(int evdevCode) {
    for (const EvdevKeyRow& row : EvdevKeyTable) {
        if (row.evdevCode == evdevCode)
            return &row;
    }
    return nullptr;
}

int EvdevCodeForQtKey(int qtKey, bool keypad) {
    if (qtKey == 0)
        return -1;
    // Keypad keys without their own Qt key (Home on the keypad with Num Lock off)
    // fall back to the main block.
    for (const bool wantKeypad : {keypad, !keypad}) {
        for (const EvdevKeyRow& row : EvdevKeyTable) {
            if (row.qtKey == qtKey && row.keypad == wantKeypad)
                return row.evdevCode;
        }
    }
    // Other names Qt gives the same keys.
    struct Alias {
        Qt::Key key;
        int evdevCode;
    };
    static constexpr Alias kAliases[] = {
        {Qt::Key_Meta, 125},
        {Qt::Key_Backtab, 15},
        {Qt::Key_SysReq, 99},
    };
    for (const Alias& alias : kAliases) {
        if (static_cast<int>(alias.key) == qtKey)
            return alias.evdevCode;
    }
    return -1;
}

bool IsEvdevLockKey(int evdevCode) {
    return evdevCode == 58 || evdevCode == 69 || evdevCode == 70;
}
