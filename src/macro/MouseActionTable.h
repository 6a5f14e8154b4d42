#pragma once

// Mouse actions of macros: the window message that reports each one, the row kind,
// the button bit, the EventCode stored for it and the language key of its name.

#include "platform/WinTypes.h"

#include <array>

struct MouseActionRow {
    WORD message; // window message, or the move type (4, 5) for move rows
    BYTE kind;
    BYTE buttonBit;
    BYTE eventCode; // bits 0-6 the MacroEventType, bit 7 "down"
    const char* nameKey;
};

inline constexpr int kMouseActionRowCount = 15;

extern const std::array<MouseActionRow, kMouseActionRowCount> MouseActionTable;

// Left, right and middle presses and releases by message; X buttons need the button
// bit (0x10 forward, 0x08 back). -1 when nothing matches.
int FindMouseActionByMessage(WORD message, BYTE xButtonBit = 0);
// Move rows (10-13) by EventCode, or -1.
int FindMouseMoveByEventCode(BYTE eventCode);
