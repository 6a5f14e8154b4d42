#pragma once

// The keys a button or a macro can name: Windows virtual-key code, the device's
// assignment bytes (kind, p1, p2) and the language key of the key's name. Shared by the
// key assignment panel, the keyboard and the macro editor.

#include "platform/WinTypes.h"

#include <array>

struct KeyCodeRow {
    WORD keyCode; // virtual key; 0x0101 keypad Enter, 0x00FF none, 0 device-only keys
    BYTE kind;
    BYTE p1;
    BYTE p2;
    const char* nameKey;
};

inline constexpr int kKeyCodeRowCount = 142;
inline constexpr int kModifierRowCount = 8;      // rows 0-7: modifier bits 0x01-0x80
inline constexpr int kKeyboardUsageRowEnd = 113; // rows 8-112: keyboard usages

extern const std::array<KeyCodeRow, kKeyCodeRowCount> KeyCodeTable;

// First row with this virtual key, or -1.
int FindKeyCodeRowByKeyCode(WORD keyCode);
// First row with these assignment bytes, or -1.
int FindKeyCodeRowByAssignment(BYTE kind, BYTE p1, BYTE p2);
// The modifier row whose bit is bit (a single bit), or -1.
int FindModifierRow(BYTE bit);
// The row 8-112 of a keyboard usage, or -1.
int FindKeyRowByUsage(BYTE usage);
