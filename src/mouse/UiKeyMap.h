#pragma once

// Button number -> device key index, found by matching each button's factory
// function against the key table read from the mouse.

#include "mouse/FactoryButtonTable.h"

#include <array>
#include <span>

class UiKeyMap {
public:
    // One more than the largest possible device key index: the button has no key.
    static constexpr BYTE kNoKey = 0xAA;

    UiKeyMap() { m_keys.fill(kNoKey); }

    // keyTable holds 3 bytes per device key; keyCount keys are looked at. The first
    // (lowest) key that carries a button's factory function becomes its key.
    void Build(std::span<const BYTE> keyTable, int keyCount);

    // The device key of a button, or kNoKey.
    BYTE DeviceKey(int button) const;
    bool IsMapped(int button) const { return DeviceKey(button) != kNoKey; }
    const std::array<BYTE, kMouseButtonCount>& Entries() const { return m_keys; }

private:
    std::array<BYTE, kMouseButtonCount> m_keys{};
};
