#include "KeyboardFactoryData.h"

#include <algorithm>
#include <tuple>

namespace tivrel::sim::keyboard {

namespace {

constexpr KeyFunction key(std::uint8_t usage) {
    return {0x20, 0x00, usage};
}
constexpr KeyFunction modifier(std::uint8_t bit) {
    return {0x20, bit, 0x00};
}
constexpr KeyFunction kSpare = kPlaceholder;

// The page's real keys 0-125 with their factory functions (HID keyboard usages,
// modifier bits, FN, GM and the M keys).
// clang-format off
constexpr std::array<KeyFunction, kUiRealKeys> kUiRealLayout{{
    key(0x29),                                                        // 0 Esc
    key(0x3A), key(0x3B), key(0x3C), key(0x3D), key(0x3E), key(0x3F), // 1-6 F1-F6
    key(0x40), key(0x41), key(0x42), key(0x43), key(0x44), key(0x45), // 7-12 F7-F12
    key(0x46), key(0x47), key(0x48),                                  // 13 Print Scr, Scroll Lock, Pause
    {0xA0, 0x1B, 0x00},                                               // 16 GM
    {0xA0, 0x24, 0x00},                                               // 17
    kSpare, kSpare, kSpare,                                           // 18-20
    key(0x35),                                                        // 21 `
    key(0x1E), key(0x1F), key(0x20), key(0x21), key(0x22),            // 22-26 1-5
    key(0x23), key(0x24), key(0x25), key(0x26), key(0x27),            // 27-31 6-9, 0
    key(0x2D), key(0x2E), key(0x2A),                                  // 32 -, =, BackSpace
    key(0x49), key(0x4A), key(0x4B),                                  // 35 Insert, Home, Page Up
    key(0x53), key(0x54), key(0x55), key(0x56),                       // 38 Num Lock, Num / * -
    key(0x2B),                                                        // 42 Tab
    key(0x14), key(0x1A), key(0x08), key(0x15), key(0x17),            // 43-47 Q W E R T
    key(0x1C), key(0x18), key(0x0C), key(0x12), key(0x13),            // 48-52 Y U I O P
    key(0x2F), key(0x30), key(0x31),                                  // 53 [, ], backslash
    key(0x4C), key(0x4D), key(0x4E),                                  // 56 Delete, End, Page Down
    key(0x5F), key(0x60), key(0x61),                                  // 59-61 Num 7-9
    key(0x32),                                                        // 62 K42
    key(0x39),                                                        // 63 Caps Lock
    key(0x04), key(0x16), key(0x07), key(0x09), key(0x0A),            // 64-68 A S D F G
    key(0x0B), key(0x0D), key(0x0E), key(0x0F),                       // 69-72 H J K L
    key(0x33), key(0x34), key(0x28),                                  // 73 ;, ', Enter
    key(0x5C), key(0x5D), key(0x5E),                                  // 76-78 Num 4-6
    key(0x8A), key(0x8B), key(0x90), key(0x91), key(0x88),            // 79 K132 K131 K151 K150 K133
    modifier(0x02),                                                   // 84 LShift
    key(0x1D), key(0x1B), key(0x06), key(0x19), key(0x05),            // 85-89 Z X C V B
    key(0x11), key(0x10),                                             // 90-91 N M
    key(0x36), key(0x37), key(0x38),                                  // 92 , . /
    modifier(0x20),                                                   // 95 RShift
    key(0x52),                                                        // 96 Up
    key(0x59), key(0x5A), key(0x5B),                                  // 97-99 Num 1-3
    key(0x87), key(0x89), key(0x64), key(0x85),                       // 100 K56 K14 K45 K107
    kSpare,                                                           // 104
    modifier(0x01), modifier(0x08), modifier(0x04),                   // 105 LCtrl, LWin, LAlt
    key(0x2C),                                                        // 108 Space
    modifier(0x40),                                                   // 109 RAlt
    {0xA0, 0x01, 0x00},                                               // 110 FN
    key(0x65),                                                        // 111 App
    modifier(0x10),                                                   // 112 RCtrl
    key(0x50), key(0x51), key(0x4F),                                  // 113 Left, Down, Right
    key(0x62), key(0x63), key(0x58), key(0x57),                       // 116 Num 0 . Enter +
    {0xD0, 0xA2, 0x01}, {0xD0, 0xA2, 0x02}, {0xD0, 0xA2, 0x03},       // 120-122 M1-M3
    {0xD0, 0xA2, 0x04}, {0xD0, 0xA2, 0x05},                           // 123-124 M4-M5
    modifier(0x80),                                                   // 125 RWin
}};
// clang-format on

bool lessBytes(const KeyFunction& a, const KeyFunction& b) {
    return std::tie(a.type, a.p1, a.p2) < std::tie(b.type, b.p1, b.p2);
}

bool present(std::size_t row) {
    const auto& layout = uiFactoryLayout();
    return row < kUiRealKeys && layout[row] != kPlaceholder &&
           std::find(kMissingUiKeys.begin(), kMissingUiKeys.end(), row) == kMissingUiKeys.end();
}

// The real keys the keyboard has, in the page's order.
std::array<std::size_t, kRealKeyCount> presentRows() {
    std::array<std::size_t, kRealKeyCount> rows{};
    std::size_t n = 0;
    for (std::size_t row = 0; row < kUiRealKeys; ++row) {
        if (present(row))
            rows.at(n++) = row;
    }
    return rows;
}

struct Colour {
    std::uint8_t red, green, blue;
};

// A colour per profile and per colour bank, so that a host reading the wrong
// one shows it. Profile 0 is the program's factory lighting (red).
constexpr std::array<Colour, 8> kColours{{
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0xFF, 0xFF, 0xFF},
    {0xFF, 0x80, 0x00},
}};
static_assert(kColours.size() == kProfileCount && kColours.size() == kColourBanks);

// Effect codes of the keyboard's list: wave (the program's factory profile),
// static, breathing, spectrum, reactive, custom, flow, off.
constexpr std::array<std::uint8_t, kProfileCount> kEffects{1, 6, 5, 4, 7, 20, 2, 0};
constexpr std::size_t kCustomProfile = 5;

} // namespace

const std::array<KeyFunction, kUiKeyCount>& uiFactoryLayout() {
    static const std::array<KeyFunction, kUiKeyCount> layout = [] {
        std::array<KeyFunction, kUiKeyCount> rows{};
        rows.fill(kPlaceholder);
        std::copy(kUiRealLayout.begin(), kUiRealLayout.end(), rows.begin());
        return rows;
    }();
    return layout;
}

std::array<std::size_t, kRealKeyCount> deviceKeyUiRows() {
    auto rows = presentRows();
    const auto& layout = uiFactoryLayout();
    std::sort(rows.begin(), rows.end(),
              [&](std::size_t a, std::size_t b) { return lessBytes(layout[a], layout[b]); });
    return rows;
}

std::vector<std::uint8_t> factoryKeys() {
    std::vector<std::uint8_t> table;
    table.reserve(3 * kKeyCount);
    const auto& layout = uiFactoryLayout();
    for (std::size_t row : deviceKeyUiRows())
        table.insert(table.end(), {layout[row].type, layout[row].p1, layout[row].p2});
    for (std::size_t k = 0; k < kSpareKeyCount; ++k)
        table.insert(table.end(), {kPlaceholder.type, kPlaceholder.p1, kPlaceholder.p2});
    return table;
}

std::vector<std::uint8_t> factoryKeyMap() {
    // The light chain runs backwards through the page's order: Esc is the last light.
    const auto inPageOrder = presentRows();
    std::vector<std::uint8_t> map(kKeyCount, kNoLight);
    const auto byDevice = deviceKeyUiRows();
    for (std::size_t k = 0; k < byDevice.size(); ++k) {
        const auto rank = static_cast<std::size_t>(
            std::find(inPageOrder.begin(), inPageOrder.end(), byDevice[k]) - inPageOrder.begin());
        map[k] = static_cast<std::uint8_t>(kLightCount - 1 - rank);
    }
    return map;
}

std::array<std::uint8_t, kInfoSize> factoryInfo() {
    std::array<std::uint8_t, kInfoSize> info{};
    info[0] = static_cast<std::uint8_t>(kCableRelease & 0xFF); // firmware version
    info[1] = static_cast<std::uint8_t>(kCableRelease >> 8);
    info[2] = kDeviceClass;
    info[3] = kProfileCount;
    info[5] = kKeyCount;
    info[6] = kMacroUnits;
    info[7] = kLightCount;
    return info;
}

std::vector<std::uint8_t> factorySettings() {
    std::vector<std::uint8_t> memory(kSettingsSize, 0);
    for (std::size_t p = 0; p < kProfileCount; ++p) {
        std::uint8_t* block = &memory[p * kRecordSize];
        block[field::Profile] = static_cast<std::uint8_t>(p); // record 0: profile 0 in use
        block[field::Effect] = kEffects[p];
        block[field::Brightness] = 4;
        block[field::Speed] = 2;
        block[field::Direction] = 0;
        block[field::Multicolour] = 1;
        block[field::Red] = kColours[p].red;
        block[field::Green] = kColours[p].green;
        block[field::Blue] = kColours[p].blue;
        block[field::ReportRate] = 3;
        block[field::CustomGroup] = p == kCustomProfile ? 1 : 0;
        block[field::FrameInterval] = 100; // as the program's factory profile
        // The clock is unset (all 0) until a host writes the time.
    }
    return memory;
}

std::vector<std::uint8_t> factoryColours() {
    std::vector<std::uint8_t> banks(kColourBanks * kColourBankSize, 0);
    for (std::size_t bank = 0; bank < kColourBanks; ++bank) {
        for (std::size_t light = 0; light < kLightCount; ++light) {
            std::uint8_t* at = &banks[bank * kColourBankSize + 3 * light];
            at[0] = kColours[bank].red;
            at[1] = kColours[bank].green;
            at[2] = kColours[bank].blue;
        }
    }
    return banks;
}

std::array<std::uint8_t, kStatusSize> factoryStatus() {
    std::array<std::uint8_t, kStatusSize> status{};
    status[0] = kBatteryPercent;
    status[1] = 0; // not charging
    return status;
}

} // namespace tivrel::sim::keyboard
