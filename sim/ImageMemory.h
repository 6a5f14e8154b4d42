// A device memory that the host fills with a 0x55AA image (macros, fire keys):
// chunks are taken in order from offset 0 and the image is checked when the
// configuration session ends.
#pragma once

#include "MemoryImageCheck.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tivrel::sim {

struct ImageMemory {
    std::vector<std::uint8_t> bytes;
    std::size_t written = 0; // contiguous bytes from 0 of the image being written
    bool dirty = false;      // written since the last check
    ImageCheck check;        // result of the last check (at CMD_CONFIG_END)

    explicit ImageMemory(std::size_t capacity = 0) : bytes(capacity, 0) {}

    // The reply status of one chunk that lies inside the memory.
    std::uint8_t write(std::size_t address, std::span<const std::uint8_t> chunk);
    // Checks what was written since the last commit; true when nothing was or it is good.
    bool commit(std::optional<unsigned> requiredLists);
};

// The control line's view of an image memory: "macros DEV" gives the bytes as
// written (or "none"), "macros DEV check" the last check.
std::string imageReply(const ImageMemory& image, const std::vector<std::string>& args);

} // namespace tivrel::sim
