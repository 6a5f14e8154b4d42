#include "mouse/UiKeyMap.h"

#include <algorithm>

void UiKeyMap::Build(std::span<const BYTE> keyTable, int keyCount) {
    m_keys.fill(kNoKey);
    const int keys = std::min<int>(std::max(keyCount, 0), static_cast<int>(keyTable.size() / 3));
    for (int button = 0; button < kMouseButtonCount; ++button) {
        const FactoryButton& f = FactoryButtonTable[static_cast<std::size_t>(button)];
        for (int k = 0; k < keys && k < kNoKey; ++k) {
            const BYTE* entry = keyTable.data() + 3 * k;
            if (entry[0] == f.type && entry[1] == f.p1 && entry[2] == f.p2) {
                m_keys[static_cast<std::size_t>(button)] = static_cast<BYTE>(k);
                break;
            }
        }
    }
}

BYTE UiKeyMap::DeviceKey(int button) const {
    if (button < 0 || button >= kMouseButtonCount)
        return kNoKey;
    return m_keys[static_cast<std::size_t>(button)];
}
