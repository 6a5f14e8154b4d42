// The simulated mouse pad's memory layout and what it holds when it leaves the
// factory. The pad has no keys, no macros and no battery; its configuration
// memory is eight profile records of lighting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tivrel::sim::pad {

inline constexpr std::uint16_t kVendorId = 0x320F;
// Made up: no product of the maker is known to carry it, and the catalogue
// does not, so the simulator lists it for the mouse pad's rows.
inline constexpr std::uint16_t kProductId = 0x2230;
inline constexpr std::uint16_t kRelease = 0x0100;
inline constexpr const char* kManufacturer = "KAVRO";
inline constexpr const char* kProduct = "P60 Mouse Pad";

// Lighting of one profile, as the host writes it after the profile byte.
struct Lighting {
    std::uint8_t effect;
    std::uint8_t brightness; // 0-4
    std::uint8_t speed;      // 4 - speed, as the mouse
    std::uint8_t direction;
    std::uint8_t multicolour;
    std::uint8_t red, green, blue;
    std::array<std::uint8_t, 12> reserved;
};
static_assert(sizeof(Lighting) == 20);

// One profile's record in configuration memory. Byte 0 of record 0 is the
// profile in use; byte 0 of record p (p > 0) holds p.
struct ProfileRecord {
    std::uint8_t profile;
    Lighting lighting;
    std::array<std::uint8_t, 35> reserved;
};
static_assert(sizeof(ProfileRecord) == 56);

inline constexpr std::size_t kProfileCount = 8;
inline constexpr std::size_t kRecordSize = sizeof(ProfileRecord);
inline constexpr std::size_t kConfigSize = kProfileCount * kRecordSize;
inline constexpr std::size_t kLightingOffset = 1;
// Address 0 seen by the host: the profile byte, then that profile's lighting.
inline constexpr std::size_t kLightingBlockSize = kLightingOffset + sizeof(Lighting);
static_assert(kConfigSize == 448 && kLightingBlockSize == 21);

inline constexpr std::size_t kInfoSize = 34;
inline constexpr std::size_t kStatusSize = 16;
inline constexpr std::uint8_t kDeviceClass = 0x03; // the catalogue's kind of a mouse pad
inline constexpr std::uint8_t kLightCount = 15;

std::array<std::uint8_t, kInfoSize> factoryInfo();
std::array<std::uint8_t, kStatusSize> factoryStatus();
Lighting factoryLighting(std::size_t profile);
std::vector<std::uint8_t> factoryConfig();

} // namespace tivrel::sim::pad
