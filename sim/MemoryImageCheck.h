// Checks the 0x55AA-headed image of event lists that carries macros and
// fire-key sets into the device (little-endian throughout):
//   0 magic AA 55 | 2 total size | 4 list count n | 6..15 reserved zero |
//   16 n list offsets | lists: event count, 2 reserved zero, 4-byte events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tivrel::sim {

struct ImageCheck {
    bool ok = false;
    std::string why; // empty when ok
    unsigned lists = 0;
    unsigned size = 0;
    unsigned events = 0;
};

// `written` is how many bytes from the start the host actually wrote.
ImageCheck checkMemoryImage(std::span<const std::uint8_t> memory, std::size_t written,
                            std::optional<unsigned> requiredLists);

} // namespace tivrel::sim
