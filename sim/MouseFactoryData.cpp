#include "MouseFactoryData.h"

#include <algorithm>

namespace tivrel::sim::mouse {

namespace {

struct KeyFunction {
    std::uint8_t type, p1, p2;
};

// The mouse's own key order: buttons first, then the DPI keys, fire, shift, GM.
constexpr std::array<KeyFunction, kKeyCount> kFactoryKeys{{
    {0x10, 0x01, 0x00}, // 0 left
    {0x10, 0x02, 0x00}, // 1 right
    {0x10, 0x04, 0x00}, // 2 middle
    {0x10, 0x08, 0x00}, // 3 back
    {0x10, 0x10, 0x00}, // 4 forward
    {0x13, 0x03, 0x00}, // 5 DPI cycle
    {0x13, 0x01, 0x00}, // 6 DPI up
    {0x13, 0x02, 0x00}, // 7 DPI down
    {0x14, 0x78, 0x02}, // 8 fire key, interval 120, two shots
    {0x16, 0x90, 0x01}, // 9 DPI shift
    {0xA0, 0x1B, 0x00}, // 10 GM
}};

struct DpiStage {
    std::uint8_t enabled;
    std::uint16_t dpi; // the sensor takes DPI values directly
    std::uint8_t red, green, blue;
};

constexpr std::array<DpiStage, 7> kFactoryStages{{
    // As the program's factory profile has them, so a new user starts in agreement.
    {1, 800, 0xFF, 0x00, 0x00},
    {1, 1200, 0x00, 0xFF, 0x00},
    {1, 1600, 0x00, 0x00, 0xFF},
    {1, 2400, 0xFF, 0xFF, 0x00},
    {1, 3200, 0x00, 0xFF, 0xFF},
    {1, 4800, 0xFF, 0x00, 0xFF},
    {1, 7200, 0xFF, 0xFF, 0xFF},
}};

void put16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

std::array<std::uint8_t, kInfoSize> factoryInfo() {
    std::array<std::uint8_t, kInfoSize> info{};
    put16(&info[0], kCableRelease); // firmware version
    info[2] = 0x02;                 // device class: mouse
    info[3] = kProfileCount;
    info[5] = kKeyCount;
    info[6] = kMacroUnits;
    info[7] = 15; // lights
    put16(&info[9], kSensorId);
    info[11] = kDpiStep;
    put16(&info[12], 7200); // highest DPI
    put16(&info[14], kDpiBase);
    info[16] = 7; // DPI stages
    info[17] = 5; // report rates
    return info;
}

std::array<std::uint8_t, kKeyTableSize> factoryKeys() {
    std::array<std::uint8_t, kKeyTableSize> keys{};
    for (std::size_t k = 0; k < kFactoryKeys.size(); ++k) {
        keys[3 * k] = kFactoryKeys[k].type;
        keys[3 * k + 1] = kFactoryKeys[k].p1;
        keys[3 * k + 2] = kFactoryKeys[k].p2;
    }
    return keys;
}

std::array<std::uint8_t, kPerformanceBlockSize> factoryPerformanceBlock() {
    std::array<std::uint8_t, kPerformanceBlockSize> block{};
    block[1] = 0x01; // lighting mode code
    block[2] = 4;    // brightness
    block[3] = 2;    // 4 - speed 2
    block[4] = 1;    // direction
    block[5] = 1;    // multicolour
    block[6] = 0xFF; // red
    block[11] = 3;   // cable report-rate index
    block[12] = 1;   // active DPI stage
    block[13] = 1;   // lighting available
    for (std::size_t i = 0; i < kFactoryStages.size(); ++i) {
        std::uint8_t* stage = &block[14 + 9 * i];
        stage[0] = kFactoryStages[i].enabled;
        stage[1] = 0; // X and Y together
        put16(&stage[2], kFactoryStages[i].dpi);
        put16(&stage[4], kFactoryStages[i].dpi);
        stage[6] = kFactoryStages[i].red;
        stage[7] = kFactoryStages[i].green;
        stage[8] = kFactoryStages[i].blue;
    }
    block[77] = 3; // receiver report-rate index
    block[79] = 0x66;
    return block;
}

std::vector<std::uint8_t> factoryConfig() {
    std::vector<std::uint8_t> memory(kConfigSize, 0);
    const auto block = factoryPerformanceBlock();
    for (std::size_t p = 0; p < kProfileCount; ++p)
        std::copy(block.begin(), block.end(),
                  memory.begin() + static_cast<long>(p * kProfileStride));
    memory[0] = 0; // the profile in use, shared with byte 0 of profile 0
    return memory;
}

std::array<std::uint8_t, kStatusSize> factoryStatus() {
    std::array<std::uint8_t, kStatusSize> status{};
    status[0] = kBatteryPercent;
    status[1] = 0; // not charging
    return status;
}

} // namespace tivrel::sim::mouse
