#pragma once

// The mouse page's eleven buttons and the function each has when the mouse leaves
// the factory. The mouse does not say which device key is which button; the page
// finds out by looking for these functions in the key table it reads.

#include "platform/WinTypes.h"

#include <array>

struct FactoryButton {
    BYTE type;
    BYTE p1;
    BYTE p2;
};

inline constexpr int kMouseButtonCount = 11;

inline constexpr std::array<FactoryButton, kMouseButtonCount> FactoryButtonTable = {{
    {0x10, 0x01, 0x00}, // 0 left
    {0x10, 0x02, 0x00}, // 1 right
    {0x10, 0x04, 0x00}, // 2 middle
    {0x10, 0x10, 0x00}, // 3 forward
    {0x10, 0x08, 0x00}, // 4 back
    {0x13, 0x01, 0x00}, // 5 DPI up
    {0x13, 0x02, 0x00}, // 6 DPI down
    {0x13, 0x03, 0x00}, // 7 DPI cycle
    {0xA0, 0x1B, 0x00}, // 8 GM
    {0x16, 0x90, 0x01}, // 9 DPI shift
    {0x14, 0x78, 0x02}, // 10 fire key: interval 120, two shots
}};
