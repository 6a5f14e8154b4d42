#pragma once

// The keyboard's UI keys and how they meet the keyboard's own keys. The program
// numbers 170 UI keys (the picture's "key_N" buttons); a keyboard numbers its keys
// in an order of its own and may lack some UI keys. Each UI key's factory
// assignment finds it in the keyboard's key table: the key map gives its device key
// (255: none), the light map the device light index of that key.

#include "platform/WinTypes.h"
#include "profile/ProfileRecords.h"

#include <array>
#include <span>
#include <vector>

namespace keyboard {

inline constexpr int kUiKeyCount = 170;
inline constexpr BYTE kNoDeviceKey = 255;
// UI keys 0-125 are real keys; above them the layout holds placeholders only.
inline constexpr int kAssignableKeys = 126;
inline constexpr int kMaxDeviceKeys = 170;
inline constexpr int kKeyTableSize = 512;

struct KeyBytes {
    BYTE type = 0;
    BYTE p1 = 0;
    BYTE p2 = 0;
    friend bool operator==(const KeyBytes&, const KeyBytes&) = default;
};

// The factory assignment of every UI key.
const std::array<KeyBytes, kUiKeyCount>& FactoryKeyLayout();

using KeyMap = std::array<BYTE, kUiKeyCount>;

struct KeyMaps {
    KeyMap keys;   // UI key -> device key
    KeyMap lights; // UI key -> device light index
};

// From the key table read (3 bytes a device key) and the light index of each device
// key: a UI key maps to the first device key holding its factory assignment.
KeyMaps BuildKeyMaps(std::span<const BYTE> keyTable, std::span<const BYTE> lightIndexes,
                     int deviceKeys);

// Macro indexes the keys use, in first-use order: UI keys 0-125 with a device key
// whose current assignment is a macro below macroCount.
std::vector<int> UsedMacros(const std::vector<KeyListEntry>& keyList, const KeyMap& keyMap,
                            int macroCount);

// The key table to write: base with every mapped key's assignment. Macro keys name
// their macro by its place in the used-macro list; a macro that no longer exists
// gives the key its factory assignment. deviceKeys limits the table.
std::vector<BYTE> BuildKeyTable(std::span<const BYTE> base,
                                const std::vector<KeyListEntry>& keyList, const KeyMap& keyMap,
                                int macroCount, int deviceKeys);

bool IsMacroType(BYTE type);

} // namespace keyboard
