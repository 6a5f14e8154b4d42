#pragma once

// The keyboard's exchanges, each one whole conversation with the keyboard. They run
// on the page's device worker and take and give values only.

#include "device/CommandChannel.h"
#include "keyboard/KeyboardLayout.h"
#include "keyboard/KeyboardSettings.h"

#include <array>
#include <optional>
#include <vector>

namespace keyboard {

inline constexpr int kInfoSize = 34;
inline constexpr int kInfoKeyCount = 5;
inline constexpr int kInfoMacroUnits = 6;
inline constexpr int kStatusSize = 6;
inline constexpr DWORD kColourBankSize = 512;

using InfoBlock = std::array<BYTE, kInfoSize>;

struct KeyTablesRead {
    InfoBlock info{};
    bool supported = false; // the key count fits the key table
    std::vector<BYTE> keyTable;
    std::vector<BYTE> lightIndexes;
    int DeviceKeys() const { return info[kInfoKeyCount]; }
};

// Information block, key table and key map in one session, which is always ended.
// None when the channel is closed or the information block did not come.
std::optional<KeyTablesRead> ReadKeyTables(tivrel::CommandChannel& channel);

struct SettingsRead {
    BYTE profile = 0;
    SettingsBlock block{};
};
// The active profile's index and its settings block; none when either read failed.
std::optional<SettingsRead> ReadSettings(tivrel::CommandChannel& channel);

// The block at profile slot 0 inside a session; whether every command went through.
bool WriteSettings(tivrel::CommandChannel& channel, const SettingsBlock& block, int slot);

// A key table (the second one with second) inside a session.
bool WriteKeyTable(tivrel::CommandChannel& channel, const std::vector<BYTE>& table, int bank,
                   bool second);

} // namespace keyboard
