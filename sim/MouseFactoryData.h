// What the simulated mouse holds when it leaves the factory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivrel::sim::mouse {

inline constexpr std::size_t kInfoSize = 34;
inline constexpr std::uint8_t kKeyCount = 11;
inline constexpr std::size_t kKeyTableSize = 3 * kKeyCount;
inline constexpr std::uint8_t kMacroUnits = 16; // x 128 bytes
inline constexpr std::size_t kMacroCapacity = kMacroUnits * 128;
inline constexpr std::size_t kFireKeyCapacity = 4096;
inline constexpr unsigned kFireKeySets = 4;
inline constexpr std::size_t kProfileCount = 8;
inline constexpr std::size_t kProfileStride = 128;
inline constexpr std::size_t kPerformanceBlockSize = 80;
inline constexpr std::size_t kConfigSize = kProfileCount * kProfileStride;
inline constexpr std::size_t kStatusSize = 16;

inline constexpr std::uint16_t kVendorId = 0x320F;
inline constexpr std::uint16_t kCableProductId = 0x222E;
inline constexpr std::uint16_t kReceiverProductId = 0x2261;
inline constexpr std::uint16_t kCableRelease = 0x0105;
inline constexpr std::uint16_t kReceiverRelease = 0x0103;
inline constexpr std::uint16_t kSensorId = 0x3212;
inline constexpr std::uint8_t kDpiStep = 50;
inline constexpr std::uint16_t kDpiBase = 50;
inline constexpr std::uint8_t kBatteryPercent = 80;

std::array<std::uint8_t, kInfoSize> factoryInfo();
// Device key k at offset 3k, in the mouse's own key order.
std::array<std::uint8_t, kKeyTableSize> factoryKeys();
std::array<std::uint8_t, kPerformanceBlockSize> factoryPerformanceBlock();
std::vector<std::uint8_t> factoryConfig();
std::array<std::uint8_t, kStatusSize> factoryStatus();

} // namespace tivrel::sim::mouse
