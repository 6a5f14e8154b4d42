#pragma once

// Per-light settings drawn over a preview's effect: each entry of a profile's light
// list drives its own light with breathing, a static colour, blinking, a colour
// cycle or darkness. Entries that the profile gives as null (not present) take part
// only in the static, blink and off modes, as their zeroed bytes say. The list and
// the per-light state live under the page's light-list lock.

#include "lighting/LightEffectEngine.h"
#include "profile/ProfileRecords.h"

#include <array>
#include <mutex>
#include <vector>

class PerLightOverlay {
public:
    static constexpr int kMaxLights = 170;

    explicit PerLightOverlay(std::recursive_mutex& lightListLock) : m_lock(lightListLock) {}

    // A new list: the per-light state starts over (the profile was applied).
    void SetSettings(const std::vector<LedSettingRecord>& settings, DWORD now);
    std::vector<LedSettingRecord> Settings() const;
    // One pass over the entries, writing the records of their lights.
    void Pass(LightEffectEngine& engine, DWORD now);

    struct LightState {
        BYTE level = 0; // breathing
        BYTE hue = 0;   // breathing hue index
        DWORD blinkPeriod = 0;
        DWORD blinkStamp = 0;
        bool blinkOn = false;
        BYTE blinkHue = 0;
        BYTE cycleThreshold = 0;
        BYTE cycleCount = 0;
        BYTE cycleHue = 0;
    };
    LightState StateOf(int light) const;

private:
    void Reset(DWORD now);

    std::recursive_mutex& m_lock;
    std::vector<LedSettingRecord> m_settings;
    std::array<LightState, kMaxLights> m_state{};
};
