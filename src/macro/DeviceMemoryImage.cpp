#include "macro/DeviceMemoryImage.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

void PutWord(QByteArray& bytes, int offset, int value) {
    qToLittleEndian<quint16>(static_cast<quint16>(value), bytes.data() + offset);
}

} // namespace

int DeviceMemoryImage::RequiredSize(const std::vector<EventList>& lists) {
    long long total = static_cast<long long>(sizeof(DeviceMemoryImageHeader));
    for (const EventList& list : lists)
        total += 2 + static_cast<long long>(sizeof(DeviceMemoryBlockHeader)) +
                 static_cast<long long>(list.size() * sizeof(DeviceEvent));
    return static_cast<int>(std::min<long long>(total, 0x7FFFFFFF));
}

DeviceMemoryImage::Result DeviceMemoryImage::Build(const std::vector<EventList>& lists,
                                                   int capacity) {
    Result result;
    const int total = RequiredSize(lists);
    const int limit = capacity == kUnlimited ? kMaxImageSize : std::min(capacity, kMaxImageSize);
    if (total > limit) {
        // The number of events to remove, so that "Remove %d actions" is true.
        constexpr int kEventBytes = static_cast<int>(sizeof(DeviceEvent));
        result.overflow = (total - limit + kEventBytes - 1) / kEventBytes;
        return result;
    }
    QByteArray& bytes = result.bytes;
    bytes = QByteArray(total, '\0');
    PutWord(bytes, 0, kMagic);
    PutWord(bytes, 2, total);
    PutWord(bytes, 4, static_cast<int>(lists.size()));
    int offset = static_cast<int>(sizeof(DeviceMemoryImageHeader) + 2 * lists.size());
    for (std::size_t i = 0; i < lists.size(); ++i) {
        PutWord(bytes, static_cast<int>(sizeof(DeviceMemoryImageHeader) + 2 * i), offset);
        PutWord(bytes, offset, static_cast<int>(lists[i].size()));
        offset += static_cast<int>(sizeof(DeviceMemoryBlockHeader));
        for (const DeviceEvent& e : lists[i]) {
            std::memcpy(bytes.data() + offset, &e, sizeof(e));
            offset += static_cast<int>(sizeof(e));
        }
    }
    return result;
}
