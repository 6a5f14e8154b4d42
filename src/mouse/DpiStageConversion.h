#pragma once

// What a DPI stage's stored 16-bit value means. Sensor 0x3212 stores the DPI itself;
// other sensors store a step code (DPI = code x step + base), and sensor 0x3325 runs
// in 200-DPI steps above 5000. The DPI controls of the mouse page offer 600-7200 in
// steps of 200.

#include "platform/WinTypes.h"

#include <QString>

#include <span>

struct DpiSensor {
    static constexpr WORD kDpiValued = 0x3212;
    static constexpr WORD kFineAndCoarse = 0x3325;

    WORD id = kDpiValued;
    BYTE step = 0;
    WORD base = 0;

    // Bytes 9-10 (identifier), 11 (step) and 14-15 (base) of the information block;
    // a block too short to hold them gives the DPI-valued sensor.
    static DpiSensor FromInfoBlock(std::span<const BYTE> info);
    // A sensor whose codes can be turned into DPI and back (a step of 0 cannot).
    bool StoresDpi() const { return id == kDpiValued || step == 0; }
};

namespace dpistage {

inline constexpr int kMinDpi = 600;
inline constexpr int kMaxDpi = 7200;
inline constexpr int kDpiStep = 200;
// 0x3325 counts its first 48 codes in sensor steps, the rest in 200-DPI steps.
inline constexpr int kFineCodes = 48;
inline constexpr int kCoarseFrom = 5000;

// Limited to 600-7200; a value between steps is raised to the next multiple of 200.
int RoundDpi(long long value);
// The number typed into a DPI box, rounded as RoundDpi; an empty box means 600, a
// number too long to read means the largest DPI.
int DpiFromText(const QString& text);

// The DPI shown for a stored value.
int ShownDpi(WORD stored, const DpiSensor& sensor);
// The stored value for a DPI (never below 0, never above 0xFFFF).
WORD StoredValue(int dpi, const DpiSensor& sensor);

} // namespace dpistage
