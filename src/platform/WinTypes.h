#pragma once

// Fixed-width names for the window-message and device vocabulary the program
// shares with its peers; they keep message parameters and result codes exact.

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
