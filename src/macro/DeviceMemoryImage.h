#pragma once

// The image of event lists written into a device's macro or fire-key memory:
// a 16-byte header (magic 0x55AA, total size, list count), one 16-bit offset per list,
// then per list its event count, two reserved bytes and its DeviceEvents.
// Little-endian throughout.

#include "macro/DeviceEvent.h"
#include "platform/WinTypes.h"

#include <QByteArray>

#include <vector>

#pragma pack(push, 1)
struct DeviceMemoryImageHeader {
    WORD magic;
    WORD totalSize;
    WORD listCount;
    BYTE reserved[10];
};
struct DeviceMemoryBlockHeader {
    WORD eventCount;
    WORD reserved;
};
#pragma pack(pop)
static_assert(sizeof(DeviceMemoryImageHeader) == 16);
static_assert(sizeof(DeviceMemoryBlockHeader) == 4);

class DeviceMemoryImage {
public:
    static constexpr WORD kMagic = 0x55AA;
    // The size field is 16 bits: no image can be larger, whatever the capacity.
    static constexpr int kMaxImageSize = 0xFFFF;
    static constexpr int kUnlimited = -1;

    using EventList = std::vector<DeviceEvent>;

    struct Result {
        // 0: fits (bytes holds the image, empty when there was nothing to write);
        // n > 0: too large, the number the user is told.
        int overflow = 0;
        QByteArray bytes;
    };

    // 16 + 6 per list + 4 per event.
    static int RequiredSize(const std::vector<EventList>& lists);

    // The image of lists, or the overflow count (total - capacity) / 4 + 1 when it needs
    // more than capacity bytes (kUnlimited: only the 16-bit size limit applies).
    static Result Build(const std::vector<EventList>& lists, int capacity);
};
