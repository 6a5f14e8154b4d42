#include "MemoryImageCheck.h"

#include <algorithm>
#include <cstring>

namespace tivrel::sim {

namespace {

struct ImageHeader {
    std::uint8_t magic[2];
    std::uint8_t size[2];
    std::uint8_t lists[2];
    std::uint8_t reserved[10];
};
static_assert(sizeof(ImageHeader) == 16);

struct ListHeader {
    std::uint8_t events[2];
    std::uint8_t reserved[2];
};
static_assert(sizeof(ListHeader) == 4);

constexpr std::size_t kHeaderSize = sizeof(ImageHeader);
constexpr std::size_t kListHeaderSize = sizeof(ListHeader);
constexpr std::size_t kEventSize = 4;

unsigned word(const std::uint8_t (&bytes)[2]) {
    return static_cast<unsigned>(bytes[0] | (bytes[1] << 8));
}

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
    ImageHeader header;
    std::memcpy(&header, memory.data(), sizeof header);
    if (header.magic[0] != 0xAA || header.magic[1] != 0x55)
        return fail("bad magic");
    const unsigned size = word(header.size);
    const unsigned lists = word(header.lists);
    if (size > memory.size())
        return fail("size " + std::to_string(size) + " above capacity " +
                    std::to_string(memory.size()));
    if (size > written)
        return fail("size " + std::to_string(size) + " but only " + std::to_string(written) +
                    " bytes written");
    if (std::any_of(std::begin(header.reserved), std::end(header.reserved),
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
        ListHeader list;
        std::memcpy(&list, memory.data() + offset, sizeof list);
        const unsigned count = word(list.events);
        if (list.reserved[0] != 0 || list.reserved[1] != 0)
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
