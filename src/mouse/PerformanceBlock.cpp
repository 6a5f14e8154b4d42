#include "mouse/PerformanceBlock.h"

#include <algorithm>

BYTE ModeCodeOfIndex(const QList<int>& modeCodes, int index) {
    if (modeCodes.isEmpty())
        return 0;
    if (index < 0 || index >= modeCodes.size())
        index = 0;
    return static_cast<BYTE>(modeCodes[index]);
}

BYTE ModeIndexOfCode(const QList<int>& modeCodes, BYTE code) {
    const qsizetype i = modeCodes.indexOf(code);
    return i < 0 ? code : static_cast<BYTE>(i);
}

PerformanceBlock BuildPerformanceBlock(const PerformanceSource& source,
                                       const QList<int>& modeCodes) {
    PerformanceBlock b;
    const LightInfo& l = source.light;
    b.profileIndex = 0;
    b.modeCode = ModeCodeOfIndex(modeCodes, l.mode);
    b.brightness = l.brightness;
    // A speed beyond the scale would wrap on the wire; it is sent as the fastest.
    b.invertedSpeed = static_cast<BYTE>(kMaxLightSpeed - std::min(l.speed, kMaxLightSpeed));
    b.direction = l.direction;
    b.multiColor = l.colourful;
    b.red = l.red;
    b.green = l.green;
    b.blue = l.blue;
    b.cableRateIndex = static_cast<BYTE>(source.cableRateIndex & 0xFF);
    b.activeStage = static_cast<BYTE>(source.activeStage);
    b.lightingAvailable = source.lightingAvailable;
    const std::size_t count =
        std::min<std::size_t>(source.stages.size(), PerformanceBlock::kStageCount);
    for (std::size_t i = 0; i < count; ++i) {
        const DpiStage& s = source.stages[i];
        PerformanceDpiStage& d = b.stages[i];
        d.enable = s.active;
        d.xy = s.xy;
        d.dpiXLow = d.dpiXLowAgain = static_cast<BYTE>(s.dpiX & 0xFF);
        d.dpiXHigh = d.dpiXHighAgain = static_cast<BYTE>(s.dpiX >> 8);
        d.red = s.red;
        d.green = s.green;
        d.blue = s.blue;
    }
    b.receiverRateIndex = static_cast<BYTE>(source.receiverRateIndex & 0xFF);
    return b;
}
