// The image of event lists written into device memory, and the device event form.

#include "macro/DeviceMemoryImage.h"
#include "macro/FireKeySets.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

int Word(const QByteArray& b, int i) {
    return static_cast<unsigned char>(b[i]) | static_cast<unsigned char>(b[i + 1]) << 8;
}

DeviceMemoryImage::EventList Events(int n) {
    DeviceMemoryImage::EventList list;
    for (int i = 0; i < n; ++i)
        list.push_back(DeviceEvent{static_cast<BYTE>(i + 1), 0, 0x8A, 0x04});
    return list;
}

} // namespace

TEST(DeviceEvent, BuildsFourBytes) {
    const struct {
        MacroEvent event;
        DeviceEvent expected;
    } cases[] = {
        {{true, 0x04, 10, 300}, {0x2C, 0x01, 0x8A, 0x04}},
        {{false, 0x01, 1, 0}, {0x00, 0x00, 0x01, 0x01}},
        {{true, 0x1FF, 0x85, 65535}, {0xFF, 0xFF, 0x85, 0xFF}},
        // A stored delay beyond the field is sent as shown, not wrapped to 4464 ms.
        {{false, 3, 4, 70000}, {0xFF, 0xFF, 0x04, 0x03}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildDeviceEvent(c.event), c.expected);
}

TEST(DeviceMemoryImage, LayoutOfTwoMacros) {
    const DeviceMemoryImage::Result r = DeviceMemoryImage::Build({Events(3), Events(5)}, 60);
    ASSERT_EQ(r.overflow, 0);
    const QByteArray& b = r.bytes;
    ASSERT_EQ(b.size(), 16 + 12 + 32);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xAA);
    EXPECT_EQ(static_cast<unsigned char>(b[1]), 0x55);
    EXPECT_EQ(Word(b, 2), 60);
    EXPECT_EQ(Word(b, 4), 2);
    for (int i = 6; i < 16; ++i)
        EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(Word(b, 16), 20);
    EXPECT_EQ(Word(b, 18), 36);
    EXPECT_EQ(Word(b, 20), 3);
    EXPECT_EQ(Word(b, 22), 0);
    EXPECT_EQ(Word(b, 36), 5);
    EXPECT_EQ(Word(b, 38), 0);
    EXPECT_EQ(b.mid(24, 4), QByteArray("\x01\x00\x8A\x04", 4));
    EXPECT_EQ(b.mid(56, 4), QByteArray("\x05\x00\x8A\x04", 4));
}

TEST(DeviceMemoryImage, OverflowCountAndLimits) {
    // 16 + 12 + 4 x 28 = 140 bytes against 128: 12 bytes are 3 events too many.
    const DeviceMemoryImage::Result r = DeviceMemoryImage::Build({Events(14), Events(14)}, 128);
    EXPECT_EQ(r.overflow, 3);
    EXPECT_TRUE(r.bytes.isEmpty());
    EXPECT_EQ(DeviceMemoryImage::Build({Events(14), Events(14)}, 140).overflow, 0);
    // The events to remove, rounded up: one event over gives 1, a part of one too.
    EXPECT_EQ(DeviceMemoryImage::Build({Events(14), Events(15)}, 140).overflow, 1);
    EXPECT_EQ(DeviceMemoryImage::Build({Events(14), Events(15)}, 143).overflow, 1);
    EXPECT_EQ(DeviceMemoryImage::Build({Events(14), Events(16)}, 143).overflow, 2);
    // The 16-bit size field bounds every image, also an unlimited one.
    const DeviceMemoryImage::Result huge =
        DeviceMemoryImage::Build({Events(20000)}, DeviceMemoryImage::kUnlimited);
    EXPECT_GT(huge.overflow, 0);
    EXPECT_TRUE(huge.bytes.isEmpty());
}

TEST(DeviceMemoryImage, FactoryFireKeySets) {
    const DeviceMemoryImage::Result r =
        BuildFireKeyImage(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/"));
    ASSERT_EQ(r.overflow, 0);
    EXPECT_EQ(r.bytes.size(), 16 + 24 + 4 * 4 * 180);
    EXPECT_EQ(Word(r.bytes, 4), 4);
    EXPECT_EQ(Word(r.bytes, 16), 24);
    EXPECT_EQ(Word(r.bytes, 24), 180);
    // A folder without sets gives four empty lists.
    EXPECT_EQ(BuildFireKeyImage(QStringLiteral("/nonexistent/")).bytes.size(), 40);
}
