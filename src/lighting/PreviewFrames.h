#pragma once

// What a family's lighting preview draws, as its preview thread asks for it: how
// many counted ticks lie between two frames of the effect shown now, one frame, a
// pass of custom stepping, and what runs on every counted pass besides.

#include "platform/WinTypes.h"

class IPreviewFrames {
public:
    virtual ~IPreviewFrames() = default;
    // Counted ticks between two frames of the current effect; -1: custom stepping.
    virtual int FrameThreshold() const = 0;
    virtual void DrawFrame() = 0;
    // One pass of custom stepping at time now (ms); tickCounted when a tick passed.
    virtual void StepCustom(DWORD now, bool tickCounted) = 0;
    // After each drawing pass, for the passes counted since the last one.
    virtual void EveryPass(DWORD now, int passes) {
        (void)now;
        (void)passes;
    }
    // True while the frames feed the device itself: they are drawn even while nobody
    // sees the picture.
    virtual bool RunsUnseen() const { return false; }
};
