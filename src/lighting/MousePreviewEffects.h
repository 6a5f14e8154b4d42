#pragma once

// The frames of the lighting preview drawn on the mouse picture: the mouse's own
// colour wave, sweep and reactive effects, the base effects of the lighting engine
// for the others, and the stepping of a custom effect. Frames are written into the
// engine's colour records (one per light), which the page paints.

#include "lighting/CustomEffectStepper.h"
#include "lighting/LightEffectEngine.h"
#include "lighting/PreviewFrames.h"
#include "profile/ProfileRecords.h"

#include <array>
#include <mutex>
#include <random>
#include <vector>

class MousePreviewEffects : public IPreviewFrames {
public:
    static constexpr int kLightCount = 15;
    static constexpr int kColumnCount = 7;
    static constexpr int kSpotsPerColumn = 3;
    static constexpr int kWaveCurveSize = 96;
    static constexpr int kReactiveEffect = 6;
    static constexpr int kSpeedCount = 5;
    static constexpr int kReactiveStep = 15;

    enum class Frame : BYTE {
        Wave,
        Sweep,
        Reactive,
        Spectrum,
        Breathing,
        Static,
        Blink,
        BreathingFour,
        BlinkFour,
        Off,
        Custom,
    };
    struct EffectRow {
        int thresholdRow; // row of the frame threshold table; -1 = custom stepping
        Frame frame;
    };

    // Spots of each column of the mouse picture, -1 = none.
    static const std::array<std::array<int, kSpotsPerColumn>, kColumnCount> kLightColumns;
    // 96 values rising from 22 to 255 and back.
    static const std::array<BYTE, kWaveCurveSize> kWaveCurve;
    // Preview effects 0-10 (9 is the custom effect).
    static const std::array<EffectRow, 11> kEffectRows;
    // Counted ticks between frames, by threshold row and speed.
    static const std::array<std::array<BYTE, kSpeedCount>, 11> kFrameThresholdTable;

    explicit MousePreviewEffects(LightEffectEngine& engine);

    // The row for an effect index; effects 9 and above 10 are custom.
    static EffectRow RowOf(int effect);
    static int FrameThreshold(int row, int speed);

    // One frame of effect (not custom) with the given lighting parameters.
    void Draw(int effect, const LightParams& params);
    void FrameWave(const LightParams& params);
    void FrameSweep(const LightParams& params);
    void FrameReactive(const LightParams& params);

    // Button press on the mouse: every light flashes up with a random hue while the
    // reactive effect is shown. Called on the user-interface thread.
    void ReactiveStart(int currentEffect);

    // The custom effect's steps; read under the effect lock by the preview thread.
    void SetEffectSteps(const std::vector<LedEffectStep>& steps);
    // The preview of the engine's current effect.
    int FrameThreshold() const override;
    void DrawFrame() override;
    void StepCustom(DWORD now, bool tickCounted) override;
    int CurrentStep() const;

    struct LightState {
        BYTE level = 0;
        BYTE phaseState = 0; // 0 idle, 1 rising, 2 falling
        BYTE hue = 0;
    };
    LightState StateOf(int light) const;
    BYTE Phase() const;

private:
    void PaintColumn(int column, const LightColour& colour);

    LightEffectEngine& m_engine;
    mutable std::mutex m_mutex; // light states, phase
    std::array<LightState, kLightCount> m_lights{};
    BYTE m_phase = 0;
    std::minstd_rand m_random;

    CustomEffectStepper m_custom; // the page's effect steps under their own lock
};
