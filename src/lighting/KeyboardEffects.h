#pragma once

// The keyboard's lighting effects, as the keyboard page shows them on its key
// buttons and streams them for the host-driven effects (music, audio colour): the
// key geometry the effects work on, the state they keep between steps, the thirty
// effects, the reactive effects fed by key presses, the music effect fed with band
// values, custom stepping and the per-light overlay drawn over all of them.
//
// The page drives it: ApplyProfile-time setters (SetZzccLedMode, SetMusicSettings,
// Custom().SetEffectSteps, Overlay().SetSettings), StartEffect when the device's
// settings block names a new effect, KeyEvent / SetMusicBands / SetColourSyncValues
// from the user-interface thread, and a preview thread (or RunPass) for the frames.
// The effect index, speed and colours come from the engine's lighting record.

#include "lighting/CustomEffectStepper.h"
#include "lighting/LightEffectEngine.h"
#include "lighting/PerLightOverlay.h"
#include "lighting/PreviewFrames.h"
#include "profile/ProfileRecords.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>

class KeyboardEffects : public IPreviewFrames {
public:
    static constexpr int kLightCount = 170; // UI lights; also "no light" in the tables
    static constexpr int kNoLight = 170;
    static constexpr int kKeyLimit = 126; // lights 0-125 are keys
    static constexpr int kColumns = 23;
    static constexpr int kRows = 6;
    static constexpr int kRingCount = 12;
    static constexpr int kRingSize = 12;
    static constexpr int kOrderSize = 126;
    static constexpr int kTrailSize = 171; // every phase of the trail, 170 lighting nothing
    static constexpr int kPulseSize = 192;
    static constexpr int kSparkleSize = 110;
    static constexpr int kSparklePicks = 104;
    static constexpr int kLayoutRows = 7;
    static constexpr BYTE kLayoutNone = 255;
    static constexpr int kSweepSteps = 52;
    static constexpr int kIntroSteps = 20;
    static constexpr int kIntroListSize = 16;
    static constexpr int kBandCount = 25;
    static constexpr int kSyncCount = 6;
    static constexpr int kMusicModes = 7;

    enum Effect : int {
        kWave = 1,
        kPulseWave = 2,
        kSnake = 3,
        kSpectrum = 4,
        kColumnBreathing = 5,
        kRings = 6,
        kReactive = 7,
        kRipple = 8,
        kSideWave = 9,
        kSparkle = 10,
        kHueCycle = 11,
        kRowRainbow = 12,
        kBounce = 13,
        kIntro = 14,
        kRain = 15,
        kCrossWave = 16,
        kFixedHue = 17,
        kRingRainbow = 18,
        kCustomColours = 20,
        kTrail = 21,
        kRipplePulse = 22,
        kBlink = 23,
        kSweep = 24,
        kReactiveSpread = 25,
        kBreathingFour = 26,
        kBlinkFour = 27,
        kOff = 28,
        kMusic = 29,
        kAudioColour = 30,
    };

    using Column = std::array<BYTE, kRows>;
    static const std::array<Column, kColumns> kKeyMatrix;
    static const std::array<std::array<BYTE, kRingSize>, kRingCount> kRingTable;
    static const std::array<BYTE, kOrderSize> kSnakeOrder;
    static const std::array<BYTE, kTrailSize> kTrailOrder;
    static const std::array<BYTE, 96>& kWaveCurve96;
    static const std::array<BYTE, kPulseSize> kPulseCurve;
    // Places into kSnakeOrder.
    static const std::array<BYTE, kSparkleSize> kSparkleList;
    static const std::array<Column, kColumns> kSeeds15;
    static const std::array<std::array<BYTE, kLayoutRows>, kColumns> kLayout22;
    static const std::array<std::array<BYTE, kRingSize>, kSweepSteps> kSweep24;
    static const std::array<std::array<BYTE, kRows>, kIntroSteps> kIntro14;
    static const std::array<BYTE, kIntroListSize> kIntro14ListA;
    static const std::array<BYTE, kIntroListSize> kIntro14ListB;

    // Counted ticks between steps; -1 custom stepping, 0 every pass.
    static int FrameThreshold(int effect, int speed);
    // 600 is silence, 0 a full band; a band past full (above 2000) counts as 500, and a
    // negative one as silence.
    static int Quietness(std::int64_t band);
    static bool IsCustom(int effect);

    using TickFunction = std::function<DWORD()>;
    using RandomFunction = std::function<unsigned()>;

    KeyboardEffects(LightEffectEngine& engine, std::recursive_mutex& lightListLock);

    // The clock of RunPass's ticks and of custom stepping; tests step it by hand.
    void SetTickFunction(TickFunction tick);
    // Every random choice (hues, sparkles) goes through this.
    void SetRandomFunction(RandomFunction random);

    // Clears the effect state and seeds it for effect. For the custom colours (20)
    // the page then reads the keyboard's colours into the records.
    void StartEffect(int effect);

    // A press or release of the key shown by UI light `light`, from the keyboard's
    // event codes (user-interface thread).
    void KeyEvent(int light, bool press);
    // Kept until the next music step takes them.
    void SetMusicBands(const std::array<std::int32_t, kBandCount>& bands);
    // Red, green and blue of effect 30 are the first three; each is kept within 0-255.
    void SetColourSyncValues(const std::array<std::int32_t, kSyncCount>& values);
    void SetMusicSettings(const AudioLightInfo& music);
    // The profile's "ZZCCLedMode" (effect 17).
    void SetZzccLedMode(BYTE mode);

    int FrameThreshold() const override;
    void DrawFrame() override;
    void StepCustom(DWORD now, bool tickCounted) override;
    void EveryPass(DWORD now, int passes) override;
    // The host-driven effects feed the keyboard itself, seen or not.
    bool RunsUnseen() const override;

    // The key colours as the last whole pass left them (overlay included): what the
    // picture and the stream show, never half of a step.
    std::vector<LightColour> Frame() const;
    void CopyFrame(std::vector<LightColour>& out) const; // keeps out's storage

    // One pass of the lighting thread at the tick function's time: counts a tick when
    // more than 1 ms passed, steps the effect at its threshold, draws the overlay.
    void RunPass();

    // One step of effect with the engine's lighting record.
    void Step(int effect);

    CustomEffectStepper& Custom() { return m_custom; }
    PerLightOverlay& Overlay() { return m_overlay; }

    // Effect state, for the page's debugging and for tests.
    enum WaveRow : int { kRowA = 0, kRowB = 1, kRowC = 2, kRowD = 3 };
    BYTE Phase() const;
    BYTE Hue(int light) const;
    void SetHue(int light, BYTE hue);
    BYTE Level(int light) const { return m_engine.LightLevel(light); }
    BYTE WaveBits(int row, int column) const;
    void SetWaveBits(int row, int column, BYTE bits);
    BYTE GlowState(int light) const;
    BYTE KeyPhase(int light) const;
    std::int32_t BeatAccumulator() const;

private:
    struct Cell {
        int column = -1;
        int row = -1;
    };
    static Cell CellOf(int light);
    static bool InSnakeOrder(int light);

    unsigned Random();
    LightRgb ColourOf(int light, const LightParams& p) const;
    void Draw(int light, const LightParams& p, int b);
    void SetColour(int light, const LightRgb& rgb, int brightness);

    void ApplyWaves(const LightParams& p);
    void SpreadDiagonally();
    void SpreadSideways();
    void Inject(int light);

    void Columns(const LightParams& p, int b, int curveSize, int step,
                 const std::array<BYTE, kPulseSize>* pulse);
    void Snake(const LightParams& p, int b);
    void ColumnBreathing(const LightParams& p, int b);
    void Rings(const LightParams& p, int b);
    void Glow(const LightParams& p, int b);
    void Sparkle(const LightParams& p, int b);
    void Bounce(const LightParams& p, int b);
    void Intro(const LightParams& p, int b);
    void Rain(const LightParams& p, int b);
    void CrossWave(const LightParams& p, int b);
    void Trail(const LightParams& p, int b);
    void RipplePulse(const LightParams& p, int b);
    void Sweep(const LightParams& p, int b);
    void CustomColours(int b);

    void SpreadPress(int light);
    void SpreadRelease(int light);
    bool NearOtherHeld(int light, int released) const;

    void Music(const LightParams& p, int b);
    void MusicBars(const std::array<int, kBandCount>& q,
                   const std::array<std::int32_t, kBandCount>& v,
                   std::array<bool, kLightCount>& lit, std::array<bool, kLightCount>& fades);
    void DrawMusicLight(int light, bool lit, bool fade, int fgHue, int b, int schedule);
    void CustomWave(const LightParams& params);

    LightEffectEngine& m_engine;
    CustomEffectStepper m_custom;
    PerLightOverlay m_overlay;
    TickFunction m_tick;
    RandomFunction m_random;
    std::minstd_rand m_generator;

    mutable std::mutex m_mutex; // the effect state; one step at a time
    BYTE m_phase = 0;
    BYTE m_secondPhase = 0;
    BYTE m_thirdPhase = 0;
    BYTE m_stepCounter = 0;
    BYTE m_stage = 0; // the intro show's stage (effect 14)
    std::array<BYTE, kLightCount> m_hue{};
    std::array<std::array<BYTE, kColumns>, 4> m_wave{};
    std::array<BYTE, kLightCount> m_glow{};
    std::array<BYTE, kLightCount> m_held{};
    std::array<BYTE, kLightCount> m_keyPhase{};
    std::array<bool, kColumns> m_peak{};
    std::int32_t m_beat = 0;
    std::array<std::int32_t, kBandCount> m_bands{};
    std::array<std::int32_t, kSyncCount> m_sync{};
    AudioLightInfo m_music;
    BYTE m_zzccLedMode = 0;

    mutable std::mutex m_frameMutex;
    std::vector<LightColour> m_frame; // empty until the first pass

    DWORD m_last = 0;
    int m_ticks = 0;
    bool m_passStarted = false;
};
