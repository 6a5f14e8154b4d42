#include "lighting/PadPreviewEffects.h"

#include "lighting/MousePreviewEffects.h"

#include <algorithm>

namespace {

using lighttables::BrightnessOfLevel;
using lighttables::kWheelSize;
using lighttables::WheelColour;

constexpr std::array<int, 5> kThresholds = {8, 6, 4, 2, 1};
// Passes drawn at once after a long sleep: the overlay keeps its pace within reason.
constexpr int kMaxPassesAtOnce = 64;

LightColour Colour(const LightRgb& rgb, int brightness) {
    return {rgb.red, rgb.green, rgb.blue, static_cast<BYTE>(std::clamp(brightness, 0, 255))};
}

LightRgb SingleColour(const LightParams& p) {
    return {p.red, p.green, p.blue};
}

bool IsCustom(int effect) {
    return effect == PadPreviewEffects::kCustom || effect < 0 || effect > PadPreviewEffects::kOff;
}

} // namespace

PadPreviewEffects::PadPreviewEffects(LightEffectEngine& engine, std::recursive_mutex& lightListLock)
    : m_engine(engine), m_custom(engine, [this](const LightParams& params) { Wave(params); }),
      m_overlay(lightListLock) {}

void PadPreviewEffects::ShowEffect(int effect, int speed) {
    m_effect = effect;
    m_speed = speed;
}

int PadPreviewEffects::FrameThreshold(int effect, int speed) {
    if (IsCustom(effect))
        return -1;
    return kThresholds[static_cast<std::size_t>(std::clamp(speed, 0, 4))];
}

int PadPreviewEffects::FrameThreshold() const {
    return FrameThreshold(m_effect.load(), m_speed.load());
}

void PadPreviewEffects::DrawFrame() {
    Draw(m_effect.load());
}

void PadPreviewEffects::StepCustom(DWORD now, bool tickCounted) {
    m_custom.Step(now, tickCounted);
}

void PadPreviewEffects::EveryPass(DWORD now, int passes) {
    const int n = std::clamp(passes, 1, kMaxPassesAtOnce);
    for (int i = 0; i < n; ++i)
        m_overlay.Pass(m_engine, now);
}

int PadPreviewEffects::SweepCounter() const {
    const std::lock_guard lock(m_mutex);
    return m_sweepCounter;
}

void PadPreviewEffects::Draw(int effect) {
    const LightParams params = m_engine.GetLightParams();
    switch (effect) {
    case kWave:
        return Wave(params);
    case kSpectrum:
        m_engine.EffectSpectrum();
        return;
    case kBreathing:
        m_engine.EffectBreathing();
        return;
    case kStatic:
        m_engine.EffectStatic();
        return;
    case kBlink:
        m_engine.EffectBlink();
        return;
    case kRingSweep:
        return RingSweep(params);
    case kColumnSweep:
        return ColumnSweep(params);
    case kOff:
        m_engine.EffectOff();
        return;
    default:
        return; // custom: stepped, not drawn
    }
}

void PadPreviewEffects::Wave(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    const int b = BrightnessOfLevel(params.brightness);
    const PadWaveShape& shape = m_shape;
    if (params.colourful) {
        const BYTE phase =
            LightEffectEngine::PhaseStep(params.direction, kWheelSize, m_engine.Phase(), 1);
        m_engine.SetPhase(phase);
        int h = phase + 1;
        for (int i = 0; i < shape.lights; ++i) {
            // Entry 192 repeats entry 0.
            m_engine.SetKeyColour(i, Colour(WheelColour(h % kWheelSize), b));
            h = shape.wheelWraps ? (phase + 1 + shape.wheelSpacing * (i + 1)) % kWheelSize
                                 : (h + shape.wheelSpacing) % kWheelSize;
        }
        return;
    }
    constexpr int kCurve = MousePreviewEffects::kWaveCurveSize;
    const BYTE phase = LightEffectEngine::PhaseStep(params.direction, kCurve, m_engine.Phase(),
                                                    shape.curvePhaseStep);
    m_engine.SetPhase(phase);
    for (int i = 0; i < shape.lights; ++i) {
        const auto index =
            static_cast<std::size_t>((phase + shape.curveStart + shape.curveSpacing * i) % kCurve);
        m_engine.SetKeyColour(
            i, Colour(SingleColour(params), b * MousePreviewEffects::kWaveCurve[index] / 256));
    }
}

void PadPreviewEffects::AdvanceSweep(const LightParams& params, int ringEntries, bool towardsEnd) {
    m_engine.SetPhase(
        LightEffectEngine::PhaseStep(params.direction, kWheelSize, m_engine.Phase(), 1));
    // A ring with nothing in it would sweep nothing: the sweep starts at its first place.
    bool anyLit = false;
    for (int i = 0; i < ringEntries; ++i)
        anyLit = anyLit || m_engine.WaveEntry(i) != 0;
    if (!anyLit)
        m_engine.SetWaveEntry(0, 1);
    if (m_sweepCounter >= 2) {
        m_sweepCounter = 0;
        m_engine.MarkActiveLights(m_shape.lights);
        m_engine.RotateWave(towardsEnd, ringEntries);
    }
    ++m_sweepCounter;
}

LightRgb PadPreviewEffects::NextSweepHue(BYTE* h) const {
    *h = static_cast<BYTE>(*h + kSweepHueStep);
    return WheelColour(*h >= kWheelSize ? *h - kWheelSize : *h);
}

void PadPreviewEffects::ColumnSweep(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    AdvanceSweep(params, kColumnRingEntries, params.direction == 0);
    const int b = BrightnessOfLevel(params.brightness);
    const int mode = params.mode;
    const bool keepColours =
        m_engine.LightLevel(params.direction == 0 ? m_shape.lights - 1 : 0) != 0;
    BYTE h = m_engine.Phase();
    for (int c = 0; c < kColumnCount; ++c) {
        m_engine.DecayLightLevel(c, mode);
        const auto [first, second] = kColumns[static_cast<std::size_t>(c)];
        LightRgb rgb = SingleColour(params);
        if (params.colourful) {
            if (keepColours) {
                const LightColour shown = m_engine.GetKeyColour(first);
                rgb = {shown.red, shown.green, shown.blue};
            } else {
                rgb = NextSweepHue(&h);
            }
        }
        const LightColour colour = Colour(rgb, b * m_engine.LightLevel(c) / 256);
        // The headset lacks the pairs' members from its 13th light on.
        if (first < m_shape.lights)
            m_engine.SetKeyColour(first, colour);
        if (second < m_shape.lights)
            m_engine.SetKeyColour(second, colour);
    }
    m_engine.SetPhase(h);
}

void PadPreviewEffects::RingSweep(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    AdvanceSweep(params, LightEffectEngine::kWaveSize, params.direction != 0);
    const int b = BrightnessOfLevel(params.brightness);
    const int mode = params.mode;
    const bool keepColours =
        m_engine.LightLevel(params.direction == 0 ? m_shape.lights - 1 : 0) != 0;
    BYTE h = m_engine.Phase();
    for (int i = 0; i < m_shape.lights; ++i) {
        m_engine.DecayLightLevel(i, mode);
        LightRgb rgb = SingleColour(params);
        if (params.colourful) {
            if (keepColours) {
                const LightColour shown = m_engine.GetKeyColour(i);
                rgb = {shown.red, shown.green, shown.blue};
            } else {
                rgb = NextSweepHue(&h);
            }
        }
        m_engine.SetKeyColour(i, Colour(rgb, b * m_engine.LightLevel(i) / 256));
    }
    m_engine.SetPhase(h);
}
