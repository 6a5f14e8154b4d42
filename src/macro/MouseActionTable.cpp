/*
 * Defines the mouse action rows and looks rows up by window message or by EventCode. Rows 0-9 are
 * button presses and releases in pairs, rows 10-13 are the four move directions, and row 14 is the
 * last. Each lookup searches only its own range of rows.
 */
#include "macro/MouseActionTable.h"

// clang-format off
const std::array<MouseActionRow, kMouseActionRowCount> MouseActionTable = {{
    {0x0201, 0x10, 0x01, 0x81, "mouse_key_left"},
    {0x0202, 0x10, 0x01, 0x01, "mouse_key_left"},
    {0x0204, 0x10, 0x02, 0x81, "mouse_key_right"},
    {0x0205, 0x10, 0x02, 0x01, "mouse_key_right"},
    {0x0207, 0x10, 0x04, 0x81, "mouse_key_middle"},
    {0x0208, 0x10, 0x04, 0x01, "mouse_key_middle"},
    {0x020B, 0x10, 0x10, 0x81, "mouse_key_forward"},
    {0x020C, 0x10, 0x10, 0x01, "mouse_key_forward"},
    {0x020B, 0x10, 0x08, 0x81, "mouse_key_back"},
    {0x020C, 0x10, 0x08, 0x01, "mouse_key_back"},
    {4,      0x15, 0x00, 0x84, "mouse_move_to_left_text"},
    {4,      0x15, 0x00, 0x04, "mouse_move_to_right_text"},
    {5,      0x15, 0x00, 0x85, "mouse_move_to_up_text"},
    {5,      0x15, 0x00, 0x05, "mouse_move_to_down_text"},
    {0x020A, 0x12, 0x00, 0x00, "mouse_cursor_text"},
}};
// clang-format on

namespace {
// The X button messages serve both forward and back, so those rows also need the button bit.
constexpr WORD kXButtonDown = 0x020B;
constexpr WORD kXButtonUp = 0x020C;
constexpr int kFirstMoveRow = 10;
constexpr int kWheelRow = 14;
} // namespace

int FindMouseActionByMessage(WORD message, BYTE xButtonBit) {
    const bool xButton = message == kXButtonDown || message == kXButtonUp;
    // For messages other than the X buttons the bit is ignored, so 0x0201 gives row 0. 0x020B with
    // bit 0x08 gives row 8, the back press.
    for (int i = 0; i < kFirstMoveRow; ++i) {
        const MouseActionRow& row = MouseActionTable[i];
        if (row.message == message && (!xButton || row.buttonBit == xButtonBit))
            return i;
    }
    return -1;
}

int FindMouseMoveByEventCode(BYTE eventCode) {
    // Only rows 10-13 are searched, so EventCode 0x85 gives row 12 and the last row's 0x00 never
    // matches.
    for (int i = kFirstMoveRow; i < kWheelRow; ++i)
        if (MouseActionTable[i].eventCode == eventCode)
            return i;
    return -1;
}
