#pragma once

// Linux input key codes (evdev, as the kernel and xkb number them) and what a
// Windows low-level keyboard hook reports for the same key: set-1 scan code,
// extended (E0) flag and virtual key. The macro tables know keys by the
// Windows values, so every key a recording or key capture can name is here.
// The Qt key is the one a Qt key event usually carries for the key; it lets
// events without a native scan code be placed, and lets scripts send a key
// the way the keyboard would.

#include "platform/WinTypes.h"

#include <array>

struct EvdevKeyRow {
    WORD evdevCode;
    BYTE scanCode;
    BYTE extended; // 1: E0-prefixed
    WORD vkCode;   // 0x0101 for keypad Enter, as the key tables have it
    int qtKey;     // Qt::Key, 0 when Qt has none
    bool keypad;   // the key sits on the keypad (Qt::KeypadModifier)
};

inline constexpr int kEvdevKeyRowCount = 114;
extern const std::array<EvdevKeyRow, kEvdevKeyRowCount> EvdevKeyTable;

// The row of an evdev code, or nullptr for a key the hook does not report.
const EvdevKeyRow* FindEvdevKey(int evdevCode);
// The evdev code of a Qt key (keypad keys when keypad), or -1. Left-hand keys are
// taken for Shift, Control and Meta, which Qt does not tell apart.
int EvdevCodeForQtKey(int qtKey, bool keypad);
// Caps Lock, Num Lock and Scroll Lock: captured, but still left to the window.
bool IsEvdevLockKey(int evdevCode);

inline constexpr int kEvdevLeftAlt = 56;
inline constexpr int kEvdevRightAlt = 100;
