#include "MemoryImageCheck.h"

#include <algorithm>

namespace tivrel::sim {

namespace {

constexpr std::size_t kHeaderSize = 16;
constexpr std::size_t kListHeaderSize = 4;
constexpr std::size_t kEventSize = 4;

unsigned word(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<unsigned>(bytes[offset] | (bytes[offset + 1] << 8));
}

ImageCheck fail(std::string why) {
    ImageCheck check;
    check.why = std::move(why);
    return check;
}

} // namespace

ImageCheck checkMemoryImage(std::span<const std::uint8_t> memory, std::size_t written,
                            std::optional<unsigned> requiredLists) {
    if (written < kHeaderSize)
        return fail("image shorter than its header");
    if (memory[0] != 0xAA || memory[1] != 0x55)
        return fail("bad magic");
    const unsigned size = word(memory, 2);
    const unsigned lists = word(memory, 4);
    if (size > memory.size())
        return fail("size " + std::to_string(size) + " above capacity " +
                    std::to_string(memory.size()));
    if (size > written)
        return fail("size " + std::to_string(size) + " but only " + std::to_string(written) +
                    " bytes written");
    if (std::any_of(memory.begin() + 6, memory.begin() + kHeaderSize,
                    [](std::uint8_t b) { return b != 0; }))
        return fail("reserved header bytes not zero");
    if (requiredLists && lists != *requiredLists)
        return fail("list count " + std::to_string(lists) + ", expected " +
                    std::to_string(*requiredLists));
    std::size_t expected = kHeaderSize + 2 * static_cast<std::size_t>(lists);
    if (expected > size)
        return fail("offset table runs past the image size");
    unsigned events = 0;
    for (unsigned i = 0; i < lists; ++i) {
        const std::size_t offset = word(memory, kHeaderSize + 2 * i);
        if (offset != expected)
            return fail("list " + std::to_string(i) + " at offset " + std::to_string(offset) +
                        ", expected " + std::to_string(expected));
        if (offset + kListHeaderSize > size)
            return fail("list " + std::to_string(i) + " runs past the image size");
        const unsigned count = word(memory, offset);
        if (memory[offset + 2] != 0 || memory[offset + 3] != 0)
            return fail("reserved bytes of list " + std::to_string(i) + " not zero");
        expected = offset + kListHeaderSize + kEventSize * count;
        if (expected > size)
            return fail("events of list " + std::to_string(i) + " run past the image size");
        events += count;
    }
    if (expected != size)
        return fail("size " + std::to_string(size) + ", lists end at " + std::to_string(expected));
    ImageCheck check;
    check.ok = true;
    check.lists = lists;
    check.size = size;
    check.events = events;
    return check;
}

} // namespace tivrel::sim
