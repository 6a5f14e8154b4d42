#pragma once

// How a low-level keyboard hook reports each key of KeyCodeTable rows 0-112: the
// set-1 scan code and whether the key is an extended (E0-prefixed) key. Row i here
// stands for row i of KeyCodeTable.

#include "platform/WinTypes.h"

#include <array>

struct ScanCodeRow {
    WORD keyCode;
    WORD scanCode;
    BYTE extended;
};

inline constexpr int kScanCodeRowCount = 113;

extern const std::array<ScanCodeRow, kScanCodeRowCount> ScanCodeTable;

// The first row whose scan code and extended flag both match, or -1 (the key is ignored).
int FindScanCodeRow(WORD scanCode, bool extended);
