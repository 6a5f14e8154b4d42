#pragma once

// The lighting preview on the mouse pad's picture: the pad's colour wave, its column
// and ring sweeps, the base effects of the engine for the others, custom stepping,
// and the per-light overlay on every pass. The effect and speed shown are the ones
// the pad's cached lighting block holds, so the picture shows what the pad shows.

#include "lighting/CustomEffectStepper.h"
#include "lighting/LightEffectEngine.h"
#include "lighting/PerLightOverlay.h"
#include "lighting/PreviewFrames.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

// How a device of the pad's kind lays its wave over its lights: the pad's, or the
// headset's with its 13 lights.
struct PadWaveShape {
    int lights = 15;
    int wheelSpacing = 7;   // wheel entries between neighbouring lights
    bool wheelWraps = true; // false: the first light takes phase + 1 unwrapped (entry 192)
    int curvePhaseStep = 1; // single colour: phase step over the 96-entry curve
    int curveStart = 1;     // the first light's curve index past the phase
    int curveSpacing = 7;   // curve entries between neighbouring lights
};

class PadPreviewEffects : public IPreviewFrames {
public:
    static constexpr int kLightCount = 15;
    static constexpr int kColumnCount = 7;
    static constexpr int kWaveHueStep = 7;
    static constexpr int kSweepHueStep = 12;
    static constexpr int kColumnRingEntries = 8;
    // The light pairs lit together by the column sweep.
    static constexpr std::array<std::pair<int, int>, kColumnCount> kColumns = {
        {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};

    enum Effect : int {
        kWave = 0,
        kSpectrum = 1,
        kBreathing = 2,
        kStatic = 3,
        kBlink = 4,
        kCustom = 5,
        kRingSweep = 6,
        kColumnSweep = 7,
        kOff = 8,
    };

    PadPreviewEffects(LightEffectEngine& engine, std::recursive_mutex& lightListLock);

    // Set before the preview runs.
    void SetShape(const PadWaveShape& shape) { m_shape = shape; }
    const PadWaveShape& Shape() const { return m_shape; }

    // The effect index and speed of the cached block (any thread).
    void ShowEffect(int effect, int speed);
    int ShownEffect() const { return m_effect.load(); }
    static int FrameThreshold(int effect, int speed);

    int FrameThreshold() const override;
    void DrawFrame() override;
    void StepCustom(DWORD now, bool tickCounted) override;
    void EveryPass(DWORD now, int passes) override;

    // One frame of effect with the engine's lighting record.
    void Draw(int effect);
    void Wave(const LightParams& params);
    void ColumnSweep(const LightParams& params);
    void RingSweep(const LightParams& params);

    CustomEffectStepper& Custom() { return m_custom; }
    PerLightOverlay& Overlay() { return m_overlay; }
    int SweepCounter() const;

private:
    // The sweeps' shared start: phase step, marking and rotating the ring.
    void AdvanceSweep(const LightParams& params, int ringEntries, bool towardsEnd);
    LightRgb NextSweepHue(BYTE* h) const;

    LightEffectEngine& m_engine;
    PadWaveShape m_shape;
    CustomEffectStepper m_custom;
    PerLightOverlay m_overlay;
    std::atomic<int> m_effect{kWave};
    std::atomic<int> m_speed{0};
    mutable std::mutex m_mutex; // sweep counter, and one frame at a time
    int m_sweepCounter = 0;
};
