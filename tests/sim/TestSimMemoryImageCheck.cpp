// The device-side check of 0x55AA event-list images.

#include "sim/MemoryImageCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using tivrel::sim::checkMemoryImage;
using Bytes = std::vector<std::uint8_t>;

// Lists of 3 and 5 events: 16 + 2 x 2 + (4 + 12) + (4 + 20) = 60 bytes, offsets 20 and 36.
Bytes twoLists() {
    // Header fields are little-endian: bytes 0 and 1 hold the 0x55AA magic, bytes 2 and 3 the
    // image size, byte 4 the list count, and from byte 16 one two-byte offset per list.
    Bytes image(60, 0);
    image[0] = 0xAA;
    image[1] = 0x55;
    image[2] = 60;
    image[4] = 2;
    image[16] = 20;
    image[18] = 36;
    // Each list opens with its event count. List 0 takes 4 + 3 x 4 = 16 bytes from offset 20, so
    // list 1 starts at 36 and ends at 36 + 4 + 5 x 4 = 60.
    image[20] = 3;
    image[36] = 5;
    return image;
}

TEST(SimMemoryImageCheck, AcceptsAWellFormedImage) {
    const Bytes image = twoLists();
    // Memory past the 60-byte image is filled with 0xEE, so the check must look only at the
    // image's own bytes.
    Bytes memory(128, 0xEE);
    std::copy(image.begin(), image.end(), memory.begin());
    const auto check = checkMemoryImage(memory, image.size(), std::nullopt);
    EXPECT_TRUE(check.ok) << check.why;
    EXPECT_EQ(check.lists, 2u);
    EXPECT_EQ(check.size, 60u);
    // The total is 3 + 5 events over both lists.
    EXPECT_EQ(check.events, 8u);
    // The same image fails once 4 is passed as the third argument instead of nullopt.
    EXPECT_FALSE(checkMemoryImage(memory, image.size(), 4u).ok);
}

TEST(SimMemoryImageCheck, RefusesBrokenImages) {
    struct Case {
        const char* why;
        std::function<void(Bytes&)> damage;
        std::size_t written;
    };
    const Case cases[] = {
        {"bad magic", [](Bytes& b) { b[0] = 0x55; }, 60},
        {"size 60 but only 59 bytes written", [](Bytes&) {}, 59},
        {"size 300 above capacity 128", [](Bytes& b) { b[2] = 0x2C, b[3] = 0x01; }, 60},
        {"reserved header bytes not zero", [](Bytes& b) { b[10] = 1; }, 60},
        {"list 1 at offset 40, expected 36", [](Bytes& b) { b[18] = 40; }, 60},
        {"reserved bytes of list 0 not zero", [](Bytes& b) { b[22] = 1; }, 60},
        {"size 60, lists end at 56", [](Bytes& b) { b[36] = 4; }, 60},
        {"events of list 1 run past the image size", [](Bytes& b) { b[36] = 9; }, 60},
        {"image shorter than its header", [](Bytes&) {}, 10},
    };
    for (const auto& c : cases) {
        Bytes memory(128, 0);
        const Bytes image = twoLists();
        std::copy(image.begin(), image.end(), memory.begin());
        // The damage goes into the full 128-byte memory, not the image copy, because the memory is
        // what the check reads.
        c.damage(memory);
        const auto check = checkMemoryImage(memory, c.written, std::nullopt);
        EXPECT_FALSE(check.ok) << c.why;
        // The reason string must match word for word, so each case also pins the message the check
        // gives.
        EXPECT_EQ(check.why, c.why);
    }
}

} // namespace
