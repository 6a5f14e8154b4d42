#pragma once

// The mouse's 80-byte performance block: one per profile slot at address slot x 128
// of its configuration memory. Byte 0 of slot 0 is also the index of the profile the
// mouse uses.

#include "platform/WinTypes.h"
#include "profile/ProfileRecords.h"

#include <QList>

#include <vector>

#pragma pack(push, 1)
struct PerformanceDpiStage {
    BYTE enable = 0;
    BYTE xy = 0;
    BYTE dpiXLow = 0;
    BYTE dpiXHigh = 0;
    BYTE dpiXLowAgain = 0; // the block carries the X value where the Y value would go
    BYTE dpiXHighAgain = 0;
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
};
static_assert(sizeof(PerformanceDpiStage) == 9);

struct PerformanceBlock {
    static constexpr int kStageCount = 7;
    static constexpr BYTE kTailMark = 0x66;

    BYTE profileIndex = 0; // written as 0; read back as the mouse's profile index
    BYTE modeCode = 0;     // device code of the lighting effect
    BYTE brightness = 0;
    BYTE invertedSpeed = 0; // 4 - speed
    BYTE direction = 0;
    BYTE multiColor = 0;
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE reserved9 = 0;
    BYTE reserved10 = 0;
    BYTE cableRateIndex = 0;
    BYTE activeStage = 0;
    BYTE lightingAvailable = 0;
    PerformanceDpiStage stages[kStageCount] = {};
    BYTE receiverRateIndex = 0;
    BYTE reserved78 = 0;
    BYTE tail = kTailMark;
};
#pragma pack(pop)
static_assert(sizeof(PerformanceBlock) == 80);

inline constexpr WORD kPerformanceBlockStride = 128;
inline constexpr BYTE kMaxLightSpeed = 4;

// The device code of lighting effect index; an index the list does not hold sends
// the code of effect 0 (0 when the list is empty).
BYTE ModeCodeOfIndex(const QList<int>& modeCodes, int index);
// The index of the first list entry equal to code; the code itself when none is.
BYTE ModeIndexOfCode(const QList<int>& modeCodes, BYTE code);

struct PerformanceSource {
    LightInfo light;
    std::vector<DpiStage> stages;
    int activeStage = 0;
    WORD cableRateIndex = 0;
    WORD receiverRateIndex = 0;
    BYTE lightingAvailable = 0;
};

PerformanceBlock BuildPerformanceBlock(const PerformanceSource& source,
                                       const QList<int>& modeCodes);
