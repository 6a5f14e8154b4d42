/*
 * Four blocking conversations with the keyboard over a command channel: reading the information
 * block with the key table and key map, reading the active profile's settings block, and writing a
 * settings block or a key table. The reading of tables and both writes bracket their commands
 * between ConfigBegin and ConfigEnd, and ConfigEnd is sent even after a failed command. Results
 * come back as plain values, an empty optional or false on failure, for the caller to take on the
 * user-interface thread.
 */
#include "keyboard/KeyboardExchanges.h"

namespace keyboard {

using tivrel::CH_OK;
using tivrel::CommandChannel;

std::optional<KeyTablesRead> ReadKeyTables(CommandChannel& channel) {
    if (!channel.IsOpen())
        return std::nullopt;
    KeyTablesRead read;
    channel.ConfigBegin();
    // The key count is read from the block even when ReadInfo failed; supported then ends false
    // and the function returns none.
    const bool infoRead = channel.ReadInfo(read.info) == CH_OK;
    const int keys = read.info[kInfoKeyCount];
    // A keyboard with more keys than the table holds is left alone; the session still
    // ends, or the keyboard would wait in it.
    read.supported = infoRead && keys <= kMaxDeviceKeys &&
                     channel.SetBlockLength(static_cast<unsigned>(keys) * 3);
    bool tablesRead = false;
    if (read.supported) {
        read.keyTable.assign(static_cast<std::size_t>(keys) * 3, 0);
        read.lightIndexes.assign(static_cast<std::size_t>(keys), 0);
        tablesRead = channel.ReadKeys(read.keyTable) == CH_OK &&
                     channel.ReadKeyMap(read.lightIndexes) == CH_OK;
    }
    channel.ConfigEnd();
    // A good information block with too many keys still returns a value, with supported false and
    // empty tables, so the caller can report the keyboard as unsupported.
    if (!infoRead || (read.supported && !tablesRead))
        return std::nullopt;
    return read;
}

std::optional<SettingsRead> ReadSettings(CommandChannel& channel) {
    if (!channel.IsOpen())
        return std::nullopt;
    SettingsRead read;
    std::array<BYTE, 1> profile{};
    if (channel.ReadData(profile, 0) != CH_OK)
        return std::nullopt;
    read.profile = profile[0];
    // Each profile's block sits kSettingsStride bytes after the one before, so profile 2 starts at
    // twice the stride; the product is narrowed to 16 bits.
    const auto address = static_cast<WORD>(profile[0] * kSettingsStride);
    if (channel.ReadData(read.block, address) != CH_OK)
        return std::nullopt;
    return read;
}

bool WriteSettings(CommandChannel& channel, const SettingsBlock& block, int slot) {
    if (channel.IsOpen())
        channel.ConfigBegin();
    // A negative slot writes at slot 0.
    const auto address = static_cast<WORD>(std::max(slot, 0) * kSettingsStride);
    const bool written = channel.WriteData(block, address) == CH_OK;
    // Success needs both the write and the closing of the session.
    return channel.ConfigEnd() == CH_OK && written;
}

bool WriteKeyTable(CommandChannel& channel, const std::vector<BYTE>& table, int bank, bool second) {
    if (!channel.IsOpen())
        return false;
    std::array<BYTE, kInfoSize> info{};
    // The length check uses the key count the keyboard reports now, so a table shorter than three
    // bytes per current key is refused before any session opens.
    if (channel.ReadInfo(info) != CH_OK ||
        !channel.SetBlockLength(static_cast<unsigned>(info[kInfoKeyCount]) * 3) ||
        table.size() < channel.BlockLength())
        return false;
    channel.ConfigBegin();
    const bool written =
        (second ? channel.WriteSecondKeys(table, bank) : channel.WriteKeys(table, bank)) == CH_OK;
    return channel.ConfigEnd() == CH_OK && written;
}

} // namespace keyboard
