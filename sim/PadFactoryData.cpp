#include "PadFactoryData.h"

#include <bit>

namespace tivrel::sim::pad {

namespace {

struct Colour {
    std::uint8_t red, green, blue;
};

// A colour per profile, so that a host reading the wrong record shows it.
constexpr std::array<Colour, kProfileCount> kProfileColours{{
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0xFF, 0xFF, 0xFF},
    {0xFF, 0x80, 0x00},
}};

} // namespace

std::array<std::uint8_t, kInfoSize> factoryInfo() {
    std::array<std::uint8_t, kInfoSize> info{};
    info[0] = static_cast<std::uint8_t>(kRelease & 0xFF); // firmware version
    info[1] = static_cast<std::uint8_t>(kRelease >> 8);
    info[2] = kDeviceClass;
    info[3] = kProfileCount;
    info[7] = kLightCount;
    // No keys, macro memory, sensor or report rates: bytes 5, 6 and 9-17 stay 0.
    return info;
}

std::array<std::uint8_t, kStatusSize> factoryStatus() {
    std::array<std::uint8_t, kStatusSize> status{};
    // A cable device: full, powered (charging state 0), not on a receiver, no
    // phone on the pad.
    status[0] = 100;
    return status;
}

Lighting factoryLighting(std::size_t profile) {
    Lighting lighting{};
    lighting.effect = 0x01;
    lighting.brightness = 4;
    lighting.speed = 2;
    lighting.direction = 0;
    lighting.multicolour = 0;
    const Colour& colour = kProfileColours.at(profile);
    lighting.red = colour.red;
    lighting.green = colour.green;
    lighting.blue = colour.blue;
    return lighting;
}

std::vector<std::uint8_t> factoryConfig() {
    std::vector<std::uint8_t> memory;
    memory.reserve(kConfigSize);
    for (std::size_t p = 0; p < kProfileCount; ++p) {
        ProfileRecord record{};
        record.profile = static_cast<std::uint8_t>(p); // record 0: profile 0 in use
        record.lighting = factoryLighting(p);
        const auto bytes = std::bit_cast<std::array<std::uint8_t, kRecordSize>>(record);
        memory.insert(memory.end(), bytes.begin(), bytes.end());
    }
    return memory;
}

} // namespace tivrel::sim::pad
