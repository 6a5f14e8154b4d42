#pragma once

// The built-in lighting effects every device page can show: constant colour and
// brightness tables, the effect steps that fill one colour record per light, the
// decay and wave helpers of the reactive effects, and the frame a device receives.
// Effects run on lighting threads while the page reads the records on the UI
// thread, so every operation takes the engine's own lock.

#include "platform/WinTypes.h"
#include "profile/ProfileRecords.h"

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

struct LightRgb {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    friend bool operator==(const LightRgb&, const LightRgb&) = default;
};

// One light's record: colour and brightness 0-255.
struct LightColour {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE brightness = 0;
    friend bool operator==(const LightColour&, const LightColour&) = default;
};
static_assert(sizeof(LightColour) == 4);

// The page's lighting parameter record: a lighting setting and two values the
// families keep beside it.
struct LightParams : LightSetting {
    LightParams() = default;
    explicit LightParams(const LightSetting& setting) : LightSetting(setting) {}
    DWORD familyValue = 0;
    WORD familyValue2 = 0;
    friend bool operator==(const LightParams&, const LightParams&) = default;
};

namespace lighttables {

inline constexpr int kWheelSize = 192;
inline constexpr int kBreathingSize = 128;
inline constexpr int kLevelCount = 5;
inline constexpr DWORD kBlinkUnitMs = 200;

extern const std::array<LightRgb, 4> kFourColours;
// 193 entries: index 192 repeats entry 0.
extern const std::array<LightRgb, kWheelSize + 1> kColourWheel;
extern const std::array<BYTE, kBreathingSize> kBreathingCurve;
extern const std::array<BYTE, kLevelCount> kBrightnessLevels;
// Half-periods in units of 200 ms, by speed 0-4.
extern const std::array<BYTE, kLevelCount> kBlinkHalfPeriods;

// Level table entry; a level beyond the table counts as the brightest.
BYTE BrightnessOfLevel(int level);
// Wheel entry; an index beyond the wheel wraps around it.
LightRgb WheelColour(int index);

} // namespace lighttables

class LightEffectEngine {
public:
    static constexpr int kLevelTableSize = 170;
    static constexpr int kWaveSize = 23;
    static constexpr int kMarkedLights = 9;
    // A light index that is never part of the device frame.
    static constexpr int kFrameSkippedLight = 170;

    using TickFunction = std::function<DWORD()>; // milliseconds, like a tick count

    LightEffectEngine();

    // Blink timing reads this; tests step it by hand.
    void SetTickFunction(TickFunction tick);

    // Resizes the colour records and clears them.
    void SetLightCount(int count);
    int LightCount() const;

    void SetLightParams(const LightParams& params);
    LightParams GetLightParams() const;

    // Out-of-range indexes are ignored / read as black.
    void SetKeyColour(int light, const LightColour& colour);
    LightColour GetKeyColour(int light) const;
    void SetKeyColours(const std::vector<LightColour>& colours); // as many as fit
    std::vector<LightColour> KeyColours() const;
    void CopyKeyColours(std::vector<LightColour>& out) const; // keeps out's storage

    // Effects: each writes every record and returns the light count. The variants
    // with parameters use them instead of the stored record (custom effect steps).
    int EffectBreathing();
    int EffectBreathing(const LightParams& params);
    int EffectBreathingFourColours();
    int EffectBreathingFourColours(const LightParams& params);
    int EffectStatic();
    int EffectStatic(const LightParams& params);
    int EffectSpectrum();
    int EffectSpectrum(const LightParams& params);
    int EffectBlink();
    int EffectBlink(const LightParams& params);
    int EffectBlinkFourColours();
    int EffectBlinkFourColours(const LightParams& params);
    int EffectOff();

    // Direction non-zero: phase + step, 0 once that reaches the limit. Direction zero:
    // phase - step (8-bit), limit - step once that is not below the limit.
    static BYTE PhaseStep(BYTE direction, BYTE limit, BYTE phase, BYTE step);

    // One decay step of a light's level by schedule 0, 29 or any other; never below 0.
    void DecayLightLevel(int light, int schedule);
    // Level 255 for each of the first nine lights whose wave entry is non-zero.
    void MarkActiveLights();
    // The same for each of the first count lights that has a wave entry.
    void MarkActiveLights(int count);
    void RotateWave(bool towardsEnd);
    // Rotates only the first entries of the ring.
    void RotateWave(bool towardsEnd, int entries);
    void ClearEffectState();
    BYTE LightLevel(int light) const;
    void SetLightLevel(int light, BYTE level);
    BYTE WaveEntry(int index) const;
    void SetWaveEntry(int index, BYTE value);

    BYTE Phase() const;
    void SetPhase(BYTE phase);
    BYTE ColourIndex() const;
    BYTE BlinkState() const;

    void SetHostLightingControl(bool on);
    bool HostLightingControl() const;
    void SetLightPreview(bool on);
    bool LightPreview() const;
    // Whether the page's picture is on screen now (its page selected, the window shown);
    // a preview that feeds only the picture rests while it is not.
    void SetPictureShown(bool shown);
    bool PictureShown() const { return m_pictureShown.load(); }

    // The device frame: 3 bytes per light, each colour scaled by the record's
    // brightness; dark gives black. Empty while the host does not control lighting.
    std::vector<BYTE> BuildFrame(bool dark = false) const;
    // The same into frame, whose storage is kept from frame to frame.
    void BuildFrame(std::vector<BYTE>& frame, bool dark = false) const;

private:
    int Breathe(const LightParams& params, bool fourColours);
    int Blink(const LightParams& params, bool fourColours);
    int FillAll(const LightColour& colour);
    DWORD Now() const;

    mutable std::mutex m_mutex;
    TickFunction m_tick;
    LightParams m_params;
    std::vector<LightColour> m_records;
    BYTE m_phase = 0;
    BYTE m_colourIndex = 0;
    BYTE m_blinkState = 0;
    DWORD m_blinkTime = 0;
    bool m_hostLightingControl = true;
    bool m_lightPreview = true;
    std::atomic<bool> m_pictureShown{true};
    std::array<BYTE, kLevelTableSize> m_levels{};
    std::array<BYTE, kWaveSize> m_wave{};
};
