/*
 * Converts the pad's 21-byte lighting block between the page's cached form and the bytes the pad
 * sends and takes. FromWire builds a cache from a read record, ToWire builds the bytes to write
 * from a cache, and TakeLighting fills the cache from a profile's lighting. Both directions pass
 * the speed through TurnSpeed, and the effect byte through the mode code list.
 */
#include "mousepad/PadLightBlock.h"

#include <algorithm>

namespace {

// Mirrors the speed on the scale 0-4, so applying it twice gives the speed back: a panel speed of
// 1 travels as 3, and a read 3 becomes 1 again.
BYTE TurnSpeed(BYTE speed) {
    return static_cast<BYTE>(PadLightBlock::kMaxSpeed - speed);
}

} // namespace

void PadLightBlock::TakeLighting(const LightSetting& light) {
    bytes[kEffect] = light.mode;
    bytes[kBrightness] = light.brightness;
    bytes[kSpeed] = light.speed;
    bytes[kMultiColour] = light.colourful;
    bytes[kRed] = light.red;
    bytes[kGreen] = light.green;
    bytes[kBlue] = light.blue;
}

PadLightBlock PadLightBlock::FromWire(std::span<const BYTE> record, BYTE profile,
                                      const QList<int>& modeCodes) {
    PadLightBlock block;
    // A record shorter than 21 bytes leaves the remaining bytes zero.
    std::copy_n(record.begin(), std::min<std::size_t>(record.size(), kSize), block.bytes.begin());
    block.bytes[kProfile] = profile;
    // With modeCodes {16, 32}, a read effect byte of 32 becomes index 1.
    const auto index = modeCodes.indexOf(block.bytes[kEffect]);
    if (index >= 0)
        block.bytes[kEffect] = static_cast<BYTE>(index);
    block.bytes[kSpeed] = TurnSpeed(block.bytes[kSpeed]);
    return block;
}

std::array<BYTE, PadLightBlock::kSize> PadLightBlock::ToWire(int effect,
                                                             const QList<int>& modeCodes) const {
    std::array<BYTE, kSize> wire = bytes;
    if (effect < 0 || effect > kHighestEffect)
        effect = 0;
    if (effect < modeCodes.size())
        wire[kEffect] = static_cast<BYTE>(modeCodes[effect]);
    else if (!modeCodes.isEmpty())
        wire[kEffect] = static_cast<BYTE>(modeCodes.front());
    wire[kSpeed] = TurnSpeed(bytes[kSpeed]);
    return wire;
}
