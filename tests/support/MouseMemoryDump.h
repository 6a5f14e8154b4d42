#pragma once

// What the simulated mouse's memory holds, read from its control channel's dump
// (`read mouse 0 80`: two hex digits a byte).

#include <cstddef>
#include <string>

// Stage i of the performance block of profile slot 0: its DPI, low byte first, at
// 14 + 9 i + 2. -1 when the dump is too short.
inline int StageDpiInMouseDump(const std::string& hex, int stage) {
    constexpr int kStageBytes = 14;
    constexpr int kStageSize = 9;
    const std::size_t at = 2 * static_cast<std::size_t>(kStageBytes + kStageSize * stage + 2);
    if (hex.size() < at + 4)
        return -1;
    return static_cast<int>(std::stoul(hex.substr(at, 2), nullptr, 16) |
                            std::stoul(hex.substr(at + 2, 2), nullptr, 16) << 8);
}
