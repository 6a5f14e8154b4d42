/*
 * Builds the factory key layout from the key code table, matches the keyboard's key table against
 * it to map UI keys to device keys and light indexes, and turns a key list back into a key table
 * to write. The layout is built once and cached. UsedMacros and BuildKeyTable walk the same keys
 * in the same order with the same key map and macro count, so the macro numbers written into the
 * table match the order of the macro list built from UsedMacros.
 */
#include "keyboard/KeyboardLayout.h"

#include "macro/KeyCodeTable.h"

#include <QByteArray>

#include <algorithm>

namespace keyboard {

namespace {

// Type bytes: 0x20 fills every UI key without a table row; 0x70 and 0x71 mark macro assignments,
// whose p1 is the macro index.
constexpr BYTE kPlaceholderType = 0x20;
constexpr BYTE kMacroType = 0x70;
constexpr BYTE kMacroRepeatType = 0x71;

// The key code table's row names of UI keys 0-125; null where the key is no table row.
constexpr const char* kLayoutNames[kAssignableKeys] = {"Esc",     "F1",        "F2",
                                                       "F3",      "F4",        "F5",
                                                       "F6",      "F7",        "F8",
                                                       "F9",      "F10",       "F11",
                                                       "F12",     "Print Scr", "Scroll Lock",
                                                       "Pause",   "GM",        nullptr /* 17 */,
                                                       nullptr,   nullptr,     nullptr,
                                                       "`",       "1",         "2",
                                                       "3",       "4",         "5",
                                                       "6",       "7",         "8",
                                                       "9",       "0",         "-",
                                                       "=",       "BackSpace", "Insert",
                                                       "Home",    "Page Up",   "Num Lock",
                                                       "Num /",   "Num *",     "Num -",
                                                       "Tab",     "Q",         "W",
                                                       "E",       "R",         "T",
                                                       "Y",       "U",         "I",
                                                       "O",       "P",         "[",
                                                       "]",       "xiegang",   "Delete",
                                                       "End",     "Page Down", "Num 7",
                                                       "Num 8",   "Num 9",     "K42",
                                                       "Caplk",   "A",         "S",
                                                       "D",       "F",         "G",
                                                       "H",       "J",         "K",
                                                       "L",       ";",         "'",
                                                       "Enter",   "Num 4",     "Num 5",
                                                       "Num 6",   "K132",      "K131",
                                                       "K151",    "K150",      "K133",
                                                       "LShift",  "Z",         "X",
                                                       "C",       "V",         "B",
                                                       "N",       "M",         "<",
                                                       ".",       "/",         "RShift",
                                                       "Up",      "Num 1",     "Num 2",
                                                       "Num 3",   "K56",       "K14",
                                                       "K45",     "K107",      nullptr /* 104 */,
                                                       "LCtrl",   "LWin",      "LAlt",
                                                       "Space",   "RAlt",      "FN",
                                                       "App",     "RCtrl",     "Left",
                                                       "Down",    "Right",     "Num 0",
                                                       "Decimal", "Num Enter", "Num +",
                                                       "M1",      "M2",        "M3",
                                                       "M4",      "M5",        "RWin"};
// UI key 17 is a function key of its own: type 0xA0, p1 0x24.
constexpr int kKey17 = 17;
// Written last in MakeLayout, so it replaces the placeholder that the null name at index 17
// leaves.
constexpr KeyBytes kKey17Bytes{0xA0, 0x24, 0x00};

// Every UI key starts as the placeholder; keys 0-125 with a name take the bytes of the key code
// table row named "keyboard_key_" plus that name, for instance "keyboard_key_Esc", and a name with
// no such row keeps the placeholder. Keys 126-169 always stay placeholders.
std::array<KeyBytes, kUiKeyCount> MakeLayout() {
    std::array<KeyBytes, kUiKeyCount> layout;
    layout.fill({kPlaceholderType, 0, 0});
    for (int i = 0; i < kAssignableKeys; ++i) {
        if (!kLayoutNames[i])
            continue;
        const QByteArray wanted = QByteArray("keyboard_key_") + kLayoutNames[i];
        // A linear search for each key; FactoryKeyLayout runs this only once.
        const auto row = std::find_if(KeyCodeTable.begin(), KeyCodeTable.end(),
                                      [&](const KeyCodeRow& r) { return wanted == r.nameKey; });
        if (row != KeyCodeTable.end())
            layout[static_cast<std::size_t>(i)] = {row->kind, row->p1, row->p2};
    }
    layout[kKey17] = kKey17Bytes;
    return layout;
}

// Reads the three bytes of one device key; an index whose last byte lies past the table end gives
// all zeros. Device key 4 reads bytes 12-14 and so needs a table of at least 15 bytes.
KeyBytes BytesAt(std::span<const BYTE> table, int deviceKey) {
    const auto at = static_cast<std::size_t>(deviceKey) * 3;
    if (at + 2 >= table.size())
        return {};
    return {table[at], table[at + 1], table[at + 2]};
}

} // namespace

const std::array<KeyBytes, kUiKeyCount>& FactoryKeyLayout() {
    // Built on the first call and shared by every later call.
    static const std::array<KeyBytes, kUiKeyCount> layout = MakeLayout();
    return layout;
}

bool IsMacroType(BYTE type) {
    return type == kMacroType || type == kMacroRepeatType;
}

// For each UI key the device keys are scanned in order and the first whose three bytes equal the
// UI key's factory bytes wins, so UI keys that share factory bytes all map to that same device
// key. A UI key with no match keeps 255 in both maps.
KeyMaps BuildKeyMaps(std::span<const BYTE> keyTable, std::span<const BYTE> lightIndexes,
                     int deviceKeys) {
    KeyMaps maps;
    maps.keys.fill(kNoDeviceKey);
    maps.lights.fill(kNoDeviceKey);
    // The count is clamped to 0-170; a negative count maps nothing.
    const int count = std::clamp(deviceKeys, 0, kMaxDeviceKeys);
    const auto& layout = FactoryKeyLayout();
    for (int j = 0; j < kUiKeyCount; ++j) {
        for (int k = 0; k < count; ++k) {
            if (static_cast<std::size_t>(k) * 3 + 2 < keyTable.size() &&
                BytesAt(keyTable, k) == layout[static_cast<std::size_t>(j)]) {
                maps.keys[static_cast<std::size_t>(j)] = static_cast<BYTE>(k);
                break;
            }
        }
        const BYTE k = maps.keys[static_cast<std::size_t>(j)];
        // A device key past the end of the light index list leaves the UI key without a light.
        if (k != kNoDeviceKey && k < lightIndexes.size())
            maps.lights[static_cast<std::size_t>(j)] = lightIndexes[k];
    }
    return maps;
}

// Only the first 126 entries with a device key count; macro indexes at or above macroCount are
// left out and each index appears once. Keys naming macros 5, 2, 5 give 5, 2.
std::vector<int> UsedMacros(const std::vector<KeyListEntry>& keyList, const KeyMap& keyMap,
                            int macroCount) {
    std::vector<int> used;
    const int keys = std::min<int>(kAssignableKeys, static_cast<int>(keyList.size()));
    for (int j = 0; j < keys; ++j) {
        if (keyMap[static_cast<std::size_t>(j)] == kNoDeviceKey)
            continue;
        const KeyAssignment& a = keyList[static_cast<std::size_t>(j)].current;
        if (IsMacroType(a.type) && a.p1 < macroCount &&
            std::find(used.begin(), used.end(), a.p1) == used.end())
            used.push_back(a.p1);
    }
    return used;
}

// The table is base cut or zero-padded to three bytes per device key, then each mapped key's
// current assignment overwrites its three bytes; a key whose device key lies beyond that length is
// skipped.
std::vector<BYTE> BuildKeyTable(std::span<const BYTE> base,
                                const std::vector<KeyListEntry>& keyList, const KeyMap& keyMap,
                                int macroCount, int deviceKeys) {
    const auto length = static_cast<std::size_t>(std::clamp(deviceKeys, 0, kMaxDeviceKeys)) * 3;
    std::vector<BYTE> table(length, 0);
    std::copy_n(base.begin(), std::min(base.size(), length), table.begin());
    std::vector<int> used;
    const int keys = std::min<int>(kAssignableKeys, static_cast<int>(keyList.size()));
    for (int j = 0; j < keys; ++j) {
        const BYTE k = keyMap[static_cast<std::size_t>(j)];
        if (k == kNoDeviceKey || static_cast<std::size_t>(k) * 3 + 2 >= length)
            continue;
        const KeyListEntry& entry = keyList[static_cast<std::size_t>(j)];
        KeyBytes bytes{entry.current.type, entry.current.p1, entry.current.p2};
        // Macro indexes become their first-use position, in the same order UsedMacros gives: keys
        // naming macros 5, 2, 5 write 0, 1, 0. An index at or above macroCount writes the key's
        // factory bytes unchanged instead.
        if (IsMacroType(bytes.type)) {
            if (bytes.p1 < macroCount) {
                auto at = std::find(used.begin(), used.end(), bytes.p1);
                if (at == used.end())
                    at = used.insert(used.end(), bytes.p1);
                bytes.p1 = static_cast<BYTE>(at - used.begin());
            } else {
                bytes = {entry.factory.type, entry.factory.p1, entry.factory.p2};
            }
        }
        const auto at = static_cast<std::size_t>(k) * 3;
        table[at] = bytes.type;
        table[at + 1] = bytes.p1;
        table[at + 2] = bytes.p2;
    }
    return table;
}

} // namespace keyboard
