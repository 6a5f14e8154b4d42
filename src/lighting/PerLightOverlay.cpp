#include "lighting/PerLightOverlay.h"

#include <algorithm>

namespace {

using lighttables::BrightnessOfLevel;
using lighttables::kBreathingCurve;
using lighttables::kBreathingSize;
using lighttables::kWheelSize;
using lighttables::WheelColour;

enum Mode : BYTE { kBreathing = 0, kStatic = 1, kBlink = 2, kCycle = 3, kOff = 4 };

constexpr std::array<BYTE, 5> kSpeedPaces = {8, 6, 4, 2, 1};
constexpr DWORD kBlinkUnitMs = 200;
constexpr int kBreathingStep = 4;
constexpr int kBlinkHueStep = 14;

BYTE PaceOf(BYTE speed) {
    return kSpeedPaces[std::min<std::size_t>(speed, kSpeedPaces.size() - 1)];
}

BYTE NextHue(int hue, int step) {
    hue += step;
    return static_cast<BYTE>(hue >= kWheelSize ? 0 : hue);
}

LightColour ColourOf(const LedSettingRecord& s, BYTE hue, int brightness) {
    if (s.colourful) {
        const LightRgb rgb = WheelColour(hue);
        return {rgb.red, rgb.green, rgb.blue, static_cast<BYTE>(brightness)};
    }
    return {s.red, s.green, s.blue, static_cast<BYTE>(brightness)};
}

} // namespace

void PerLightOverlay::SetSettings(const std::vector<LedSettingRecord>& settings, DWORD now) {
    const std::lock_guard lock(m_lock);
    m_settings = settings;
    if (m_settings.size() > static_cast<std::size_t>(kMaxLights))
        m_settings.resize(kMaxLights);
    Reset(now);
}

std::vector<LedSettingRecord> PerLightOverlay::Settings() const {
    const std::lock_guard lock(m_lock);
    return m_settings;
}

PerLightOverlay::LightState PerLightOverlay::StateOf(int light) const {
    const std::lock_guard lock(m_lock);
    if (light < 0 || light >= kMaxLights)
        return {};
    return m_state[static_cast<std::size_t>(light)];
}

void PerLightOverlay::Reset(DWORD now) {
    (void)now; // the first blink toggles as soon as a period has passed since time 0
    m_state.fill({});
    for (std::size_t i = 0; i < m_settings.size(); ++i) {
        const LedSettingRecord& s = m_settings[i];
        LightState& st = m_state[i];
        st.blinkPeriod = DWORD{PaceOf(s.speed)} * kBlinkUnitMs;
        if (s.present)
            st.cycleThreshold = PaceOf(s.speed);
    }
}

void PerLightOverlay::Pass(LightEffectEngine& engine, DWORD now) {
    const std::lock_guard lock(m_lock);
    for (std::size_t i = 0; i < m_settings.size(); ++i) {
        const LedSettingRecord& s = m_settings[i];
        LightState& st = m_state[i];
        const int light = static_cast<int>(i);
        const int level = BrightnessOfLevel(s.brightness);
        // Every entry keeps its blink clock, whatever its mode.
        if (now - st.blinkStamp >= st.blinkPeriod) {
            st.blinkOn = !st.blinkOn;
            st.blinkStamp = now;
            st.blinkHue = NextHue(st.blinkHue, kBlinkHueStep);
        }
        switch (s.mode) {
        case kBreathing: {
            if (!s.present)
                break;
            LightColour c = ColourOf(s, st.hue, 0);
            const int next = st.level + s.speed + kBreathingStep;
            if (next >= kBreathingSize) {
                st.level = 0;
                st.hue = NextHue(st.hue, 1);
            } else {
                st.level = static_cast<BYTE>(next);
            }
            c.brightness = static_cast<BYTE>(kBreathingCurve[st.level] * level / 256);
            engine.SetKeyColour(light, c);
            break;
        }
        case kStatic:
            engine.SetKeyColour(light, {s.red, s.green, s.blue, static_cast<BYTE>(level)});
            break;
        case kBlink:
            engine.SetKeyColour(light,
                                st.blinkOn ? ColourOf(s, st.blinkHue, level) : LightColour{});
            break;
        case kCycle: {
            if (!s.present)
                break;
            if (++st.cycleCount >= st.cycleThreshold) {
                st.cycleCount = 0;
                st.cycleHue = NextHue(st.cycleHue, 1);
            }
            const LightRgb rgb = WheelColour(st.cycleHue);
            engine.SetKeyColour(light, {rgb.red, rgb.green, rgb.blue, static_cast<BYTE>(level)});
            break;
        }
        case kOff:
            engine.SetKeyColour(light, {});
            break;
        default:
            break;
        }
    }
}
