#include "ui/CopyDataBlocks.h"

#include <algorithm>
#include <cstring>

std::array<int, 6> ColourSyncValues(const QByteArray& block) {
    std::array<int, 6> values{};
    std::memcpy(values.data(), block.constData(),
                std::min<std::size_t>(static_cast<std::size_t>(block.size()), sizeof(values)));
    return values;
}
