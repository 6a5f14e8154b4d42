// The pad's lighting block between the page's cache and the wire.

#include "mousepad/PadLightBlock.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// Checks how a lighting record moves between the pad's wire form and the cached block. FromWire
// maps the effect code to its index in the mode list, turns the speed byte around and stamps the
// profile. ToWire does the reverse on a copy. TakeLighting copies a profile's light setting into
// the cache and keeps the pad's other bytes.
const QList<int> kModes = {3, 0, 5}; // codes of effects 0, 1, 2

// Fills the record with 0x40, 0x41 and so on, so every byte is distinct and can be traced; only
// the effect and speed bytes are then overwritten.
std::array<BYTE, PadLightBlock::kReadSize> Record(BYTE effectCode, BYTE speedByte) {
    std::array<BYTE, PadLightBlock::kReadSize> r{};
    std::iota(r.begin(), r.end(), BYTE{0x40});
    r[PadLightBlock::kEffect] = effectCode;
    r[PadLightBlock::kSpeed] = speedByte;
    return r;
}

TEST(PadLightBlock, ReadCodesBecomeIndexesAndSpeedsTurnBack) {
    const struct {
        BYTE code;
        BYTE speedByte;
        BYTE effect;
        BYTE speed;
    } cases[] = {
        {5, 1, 2, 3}, // first match of the list
        {3, 4, 0, 0},
        {9, 0, 9, 4}, // a code not in the list is kept
    };
    // The expected speeds fit 4 minus the read byte: 1 gives 3, 4 gives 0 and 0 gives 4.
    for (const auto& c : cases) {
        const PadLightBlock b = PadLightBlock::FromWire(Record(c.code, c.speedByte), 6, kModes);
        EXPECT_EQ(b.bytes[PadLightBlock::kEffect], c.effect) << int(c.code);
        EXPECT_EQ(b.bytes[PadLightBlock::kSpeed], c.speed) << int(c.code);
        EXPECT_EQ(b.bytes[PadLightBlock::kProfile], 6);
        EXPECT_EQ(b.bytes[20], 0x40 + 20); // only the first 21 bytes of the record
    }
}

TEST(PadLightBlock, WritingSendsTheCodeAndLeavesTheCache) {
    PadLightBlock b = PadLightBlock::FromWire(Record(5, 1), 2, kModes);
    const PadLightBlock cached = b;
    const struct {
        int effect;
        BYTE code;
    } cases[] = {{2, 5}, {0, 3}, {8, 3}, {11, 3}, {-1, 3}};
    for (const auto& c : cases) {
        const auto wire = b.ToWire(c.effect, kModes);
        EXPECT_EQ(wire[PadLightBlock::kEffect], c.code) << c.effect;
        EXPECT_EQ(wire[PadLightBlock::kSpeed], 1) << "speed 3 goes out as 1";
        EXPECT_EQ(wire[PadLightBlock::kProfile], 2);
    }
    // The cached block still equals the copy taken before the five ToWire calls.
    EXPECT_EQ(b, cached);
}

TEST(PadLightBlock, TheProfilesLightingKeepsThePadsOwnBytes) {
    PadLightBlock b = PadLightBlock::FromWire(Record(3, 2), 1, kModes);
    const PadLightBlock read = b;
    LightSetting light;
    light.mode = 2;
    light.brightness = 3;
    light.speed = 1;
    light.direction = 1;
    light.colourful = 1;
    light.red = 10;
    light.green = 20;
    light.blue = 30;
    b.TakeLighting(light);
    // Bytes 1 to 8 hold mode, brightness and speed as given, with no turning of the speed here.
    // Byte 4 keeps the pad's value, then come 1 and the three colours.
    const std::array<BYTE, 8> taken = {2, 3, 1, read.bytes[4], 1, 10, 20, 30};
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), b.bytes.begin() + 1));
    EXPECT_EQ(b.bytes[0], 1);
    // Byte 0 keeps the profile from FromWire, and everything from byte 9 on is untouched.
    EXPECT_TRUE(std::equal(b.bytes.begin() + 9, b.bytes.end(), read.bytes.begin() + 9));
}

} // namespace
