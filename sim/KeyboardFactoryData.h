// The simulated keyboard's memory layout and what it holds when it leaves the
// factory. The keyboard numbers its keys in an order of its own and its lights
// in another, so a host that takes the page's key order for either is caught.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivrel::sim::keyboard {

inline constexpr std::uint16_t kVendorId = 0x320F;
// Made up, as the pad's: no product of the maker is known to carry them and the
// catalogue's keyboard rows have none, so the simulator lists them.
inline constexpr std::uint16_t kCableProductId = 0x2231;
inline constexpr std::uint16_t kReceiverProductId = 0x2262;
inline constexpr std::uint16_t kCableRelease = 0x0102;
inline constexpr std::uint16_t kReceiverRelease = 0x0101;
inline constexpr const char* kManufacturer = "KAVRO";
inline constexpr const char* kCableProduct = "KB";
inline constexpr const char* kReceiverProduct = "KB 2.4G Receiver";

// A key's function as the key tables hold it.
struct KeyFunction {
    std::uint8_t type, p1, p2;
    bool operator==(const KeyFunction&) const = default;
};
// What a key without a function holds (the page's spare rows hold it too).
inline constexpr KeyFunction kPlaceholder{0x20, 0x00, 0x00};
inline constexpr std::uint8_t kNoLight = 0xFF;

// The page's 170 keys, each with its factory function; 0-125 the real keys.
inline constexpr std::size_t kUiKeyCount = 170;
inline constexpr std::size_t kUiRealKeys = 126;
const std::array<KeyFunction, kUiKeyCount>& uiFactoryLayout();
// Real keys of the page this keyboard does not have: K42 and K45 (an ANSI board).
inline constexpr std::array<std::size_t, 2> kMissingUiKeys{62, 102};

// Device keys: the real keys it has, ordered by their three bytes, then spare
// matrix positions that hold the placeholder and have no light.
inline constexpr std::size_t kRealKeyCount = kUiRealKeys - 4 - kMissingUiKeys.size();
inline constexpr std::size_t kSpareKeyCount = 24;
inline constexpr std::size_t kKeyCount = kRealKeyCount + kSpareKeyCount;
inline constexpr std::size_t kLightCount = kRealKeyCount;
static_assert(kRealKeyCount == 120 && kKeyCount == 144);
// The most keys a host can move: its key tables are at most 512 bytes.
inline constexpr std::size_t kMaxHostKeys = 170;

inline constexpr std::size_t kProfileCount = 8;
inline constexpr std::size_t kRecordSize = 56;
inline constexpr std::size_t kBlockSize = 45;
inline constexpr std::size_t kSettingsSize = kProfileCount * kRecordSize;

// Bytes of a settings block (record p at p x 56); the rest is kept as written.
namespace field {
inline constexpr std::size_t Profile = 0; // record 0: the profile in use; record p > 0: p
inline constexpr std::size_t Effect = 1;
inline constexpr std::size_t Brightness = 2; // 0-4
inline constexpr std::size_t Speed = 3;      // 4 - speed
inline constexpr std::size_t Direction = 4;
inline constexpr std::size_t Multicolour = 5;
inline constexpr std::size_t Red = 6, Green = 7, Blue = 8;
inline constexpr std::size_t ReportRate = 22; // 0-3
inline constexpr std::size_t CustomGroup = 25;
inline constexpr std::size_t Seconds = 35; // the clock, BCD except the weekday
inline constexpr std::size_t Minutes = 36;
inline constexpr std::size_t Hours = 37;
inline constexpr std::size_t Weekday = 38; // 0 = Sunday
inline constexpr std::size_t Day = 39;
inline constexpr std::size_t Month = 40;
inline constexpr std::size_t FrameInterval = 42; // 16-bit little-endian, ms
} // namespace field
inline constexpr std::uint8_t kReportRates = 4;

inline constexpr std::size_t kColourBanks = 8;
inline constexpr std::size_t kColourBankSize = 512;
inline constexpr std::uint8_t kMacroUnits = 32; // x 128 bytes
inline constexpr std::size_t kMacroCapacity = kMacroUnits * 128;
inline constexpr std::size_t kInfoSize = 34;
inline constexpr std::size_t kStatusSize = 16;
inline constexpr std::uint8_t kDeviceClass = 0x01; // the catalogue's kind of a keyboard
inline constexpr std::uint8_t kBatteryPercent = 90;

std::array<std::uint8_t, kInfoSize> factoryInfo();
std::vector<std::uint8_t> factorySettings();
// Device key k at 3k; the second table starts as a copy of the first.
std::vector<std::uint8_t> factoryKeys();
// One light index per device key (kNoLight for the spare keys).
std::vector<std::uint8_t> factoryKeyMap();
// The UI key whose function device key k holds; nothing for the spare keys.
std::array<std::size_t, kRealKeyCount> deviceKeyUiRows();
std::vector<std::uint8_t> factoryColours();
std::array<std::uint8_t, kStatusSize> factoryStatus();

} // namespace tivrel::sim::keyboard
