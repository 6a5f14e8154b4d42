/*
 * Draws the mouse page's preview effects onto the engine's colour records, with each column
 * covering up to three lights. An effect index selects a row of kEffectRows, which picks both the
 * threshold row and the drawing routine. The wave, sweep and reactive frames are drawn here under
 * this object's own mutex, and the other effects are handed to the engine's whole-device effects.
 * The custom row draws nothing here; m_custom steps it and draws each step through FrameWave.
 * FrameThreshold and DrawFrame read the mode and speed from the engine's lighting record on every
 * call.
 */
#include "lighting/MousePreviewEffects.h"

#include <algorithm>

namespace {

using lighttables::BrightnessOfLevel;
using lighttables::kWheelSize;
using lighttables::WheelColour;

// The hue and wave-curve offset between neighbouring columns.
constexpr int kColumnHueStep = 7;
// The hue step between neighbouring sweep columns.
constexpr int kSweepHueStep = 12;
constexpr int kSweepDecaySchedule = 0;
constexpr std::array<BYTE, 5> kDefaultThresholds = {8, 6, 4, 2, 1};
// At each speed, the sweep waits twice as many ticks per step as the other effects.
constexpr std::array<BYTE, 5> kSweepThresholds = {16, 12, 8, 4, 2};

// Clamps the brightness into 0-255 before narrowing it to a byte.
LightColour Colour(const LightRgb& rgb, int brightness) {
    return {rgb.red, rgb.green, rgb.blue, static_cast<BYTE>(std::clamp(brightness, 0, 255))};
}

LightRgb SingleColour(const LightParams& p) {
    return {p.red, p.green, p.blue};
}

// The 48-entry rise, from 22 to 255, fills the first entries and, mirrored, the last ones, so the
// first and last entries are both 22.
constexpr std::array<BYTE, MousePreviewEffects::kWaveCurveSize> MakeWaveCurve() {
    constexpr std::array<BYTE, 48> rise = {
        22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
        77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
        158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};
    std::array<BYTE, MousePreviewEffects::kWaveCurveSize> curve{};
    for (std::size_t i = 0; i < rise.size(); ++i) {
        curve[i] = rise[i];
        curve[curve.size() - 1 - i] = rise[i];
    }
    return curve;
}

} // namespace

// The lights of each column; -1 marks an empty place, which PaintColumn skips.
const std::array<std::array<int, MousePreviewEffects::kSpotsPerColumn>,
                 MousePreviewEffects::kColumnCount>
    MousePreviewEffects::kLightColumns = {{
        {5, 8, -1},
        {4, 7, -1},
        {3, 1, -1},
        {2, 11, -1},
        {6, 12, -1},
        {0, 13, -1},
        {14, 10, -1},
    }};

const std::array<BYTE, MousePreviewEffects::kWaveCurveSize> MousePreviewEffects::kWaveCurve =
    MakeWaveCurve();

// Indexed by effect, each row gives a threshold row and a frame. The four-colour effects 7 and 8
// borrow the threshold rows of breathing and blink, and custom (9) has row -1, which
// FrameThreshold() turns into -1.
const std::array<MousePreviewEffects::EffectRow, 11> MousePreviewEffects::kEffectRows = {{
    {0, Frame::Wave},
    {1, Frame::Spectrum},
    {2, Frame::Breathing},
    {3, Frame::Static},
    {4, Frame::Blink},
    {5, Frame::Sweep},
    {6, Frame::Reactive},
    {2, Frame::BreathingFour},
    {4, Frame::BlinkFour},
    {-1, Frame::Custom},
    {10, Frame::Off},
}};

const std::array<std::array<BYTE, MousePreviewEffects::kSpeedCount>, 11>
    MousePreviewEffects::kFrameThresholdTable = {{
        kDefaultThresholds,
        kDefaultThresholds,
        kDefaultThresholds,
        kDefaultThresholds,
        kDefaultThresholds,
        kSweepThresholds,
        kDefaultThresholds,
        kDefaultThresholds,
        kDefaultThresholds,
        kDefaultThresholds,
        kDefaultThresholds,
    }};

// m_custom draws each custom step with FrameWave, using that step's parameters.
MousePreviewEffects::MousePreviewEffects(LightEffectEngine& engine)
    : m_engine(engine), m_random(std::random_device{}()),
      m_custom(engine, [this](const LightParams& params) { FrameWave(params); }) {}

MousePreviewEffects::EffectRow MousePreviewEffects::RowOf(int effect) {
    // An unknown effect falls back to the custom row, which means threshold -1 and no drawing.
    if (effect < 0 || effect >= static_cast<int>(kEffectRows.size()))
        return {-1, Frame::Custom};
    return kEffectRows[static_cast<std::size_t>(effect)];
}

int MousePreviewEffects::FrameThreshold(int row, int speed) {
    // Row 5 at speed 0 waits 16 ticks; a speed above 4 is treated as 4.
    row = std::clamp(row, 0, static_cast<int>(kFrameThresholdTable.size()) - 1);
    speed = std::clamp(speed, 0, kSpeedCount - 1);
    return kFrameThresholdTable[static_cast<std::size_t>(row)][static_cast<std::size_t>(speed)];
}

void MousePreviewEffects::Draw(int effect, const LightParams& params) {
    switch (RowOf(effect).frame) {
    case Frame::Wave:
        return FrameWave(params);
    case Frame::Sweep:
        return FrameSweep(params);
    case Frame::Reactive:
        return FrameReactive(params);
    case Frame::Spectrum:
        m_engine.EffectSpectrum(params);
        return;
    case Frame::Breathing:
        m_engine.EffectBreathing(params);
        return;
    case Frame::Static:
        m_engine.EffectStatic(params);
        return;
    case Frame::Blink:
        m_engine.EffectBlink(params);
        return;
    case Frame::BreathingFour:
        m_engine.EffectBreathingFourColours(params);
        return;
    case Frame::BlinkFour:
        m_engine.EffectBlinkFourColours(params);
        return;
    case Frame::Off:
        m_engine.EffectOff();
        return;
    // Custom frames come from StepCustom, not from here.
    case Frame::Custom:
        return;
    }
}

void MousePreviewEffects::PaintColumn(int column, const LightColour& colour) {
    for (const int spot : kLightColumns[static_cast<std::size_t>(column)]) {
        if (spot >= 0)
            m_engine.SetKeyColour(spot, colour);
    }
}

void MousePreviewEffects::FrameWave(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    const int b = BrightnessOfLevel(params.brightness);
    if (params.colourful) {
        // Colourful and single-colour waves share m_phase but step it over different limits;
        // PhaseStep brings a phase beyond the new limit back into range.
        m_phase = LightEffectEngine::PhaseStep(params.direction, kWheelSize, m_phase, 1);
        for (int c = 0; c < kColumnCount; ++c)
            PaintColumn(c, Colour(WheelColour((m_phase + 1 + kColumnHueStep * c) % kWheelSize), b));
        return;
    }
    m_phase = LightEffectEngine::PhaseStep(params.direction, kWaveCurveSize, m_phase, 1);
    for (int c = 0; c < kColumnCount; ++c) {
        const int index = (m_phase + 1 + kColumnHueStep * c) % kWaveCurveSize;
        // The column's brightness is the level brightness scaled by its curve entry, divided by
        // 256.
        PaintColumn(
            c, Colour(SingleColour(params), b * kWaveCurve[static_cast<std::size_t>(index)] / 256));
    }
}

void MousePreviewEffects::FrameSweep(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    const bool forward = params.direction != 0;
    m_phase = LightEffectEngine::PhaseStep(params.direction, kWheelSize, m_phase, 1);
    // A ring with nothing lit would sweep nothing: light the column the sweep starts at.
    bool anyLit = false;
    for (int i = 0; i < LightEffectEngine::kWaveSize; ++i)
        anyLit = anyLit || m_engine.WaveEntry(i) != 0;
    if (!anyLit)
        m_engine.SetWaveEntry(forward ? 0 : kColumnCount - 1, 1);
    m_engine.MarkActiveLights();
    // The lit entry moves one place per frame round all 23 ring entries, but MarkActiveLights only
    // sets levels while it is among the first nine.
    m_engine.RotateWave(forward);
    // Marking happens before decay, so a column just reached shows 215 rather than 255; schedule 0
    // then takes it through 175, 135, 95, 65, 35, 20, 12 and 11, and then down by 1.
    for (int c = 0; c < kColumnCount; ++c)
        m_engine.DecayLightLevel(c, kSweepDecaySchedule);

    const int b = BrightnessOfLevel(params.brightness);
    const bool farEndLit = m_engine.LightLevel(forward ? 0 : kColumnCount - 1) != 0;
    BYTE h = m_phase;
    for (int c = 0; c < kColumnCount; ++c) {
        const int brightness = b * m_engine.LightLevel(c) / 256;
        LightRgb rgb = SingleColour(params);
        if (params.colourful) {
            // h starts at the phase, so column c gets hue phase + 12(c + 1), brought back below
            // 192 by one subtraction.
            h = static_cast<BYTE>(h + kSweepHueStep);
            rgb = WheelColour(h >= kWheelSize ? h - kWheelSize : h);
            // While the start column is lit, colourful columns keep the colour their first light
            // already shows instead of taking the new hue.
            if (farEndLit) {
                const LightColour shown =
                    m_engine.GetKeyColour(kLightColumns[static_cast<std::size_t>(c)][0]);
                rgb = {shown.red, shown.green, shown.blue};
            }
        }
        PaintColumn(c, Colour(rgb, brightness));
    }
}

void MousePreviewEffects::FrameReactive(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    const int b = BrightnessOfLevel(params.brightness);
    for (int i = 0; i < kLightCount; ++i) {
        LightState& s = m_lights[static_cast<std::size_t>(i)];
        // State 1 rises by kReactiveStep until it reaches 255 and turns to state 2. State 2 falls
        // until it reaches 0 and turns to state 0. State 0 leaves the level as it is.
        if (s.phaseState == 1) {
            s.level = static_cast<BYTE>(std::min(255, s.level + kReactiveStep));
            if (s.level == 255)
                s.phaseState = 2;
        } else if (s.phaseState == 2) {
            s.level = static_cast<BYTE>(std::max(0, s.level - kReactiveStep));
            if (s.level == 0)
                s.phaseState = 0;
        }
        const LightRgb rgb = params.colourful ? WheelColour(s.hue) : SingleColour(params);
        m_engine.SetKeyColour(i, Colour(rgb, b * s.level / 256));
    }
}

void MousePreviewEffects::ReactiveStart(int currentEffect) {
    // Only the reactive effect restarts the lights; any other effect returns before taking the
    // lock.
    if (currentEffect != kReactiveEffect)
        return;
    const std::lock_guard lock(m_mutex);
    for (LightState& s : m_lights) {
        // Starting at 255 in state 1, the next frame keeps 255 and switches to falling, so every
        // light fades out from full in its own random hue.
        s.phaseState = 1;
        s.level = 255;
        s.hue = static_cast<BYTE>(m_random() % kWheelSize);
    }
}

void MousePreviewEffects::SetEffectSteps(const std::vector<LedEffectStep>& steps) {
    m_custom.SetEffectSteps(steps);
}

int MousePreviewEffects::CurrentStep() const {
    return m_custom.CurrentStep();
}

int MousePreviewEffects::FrameThreshold() const {
    const LightParams params = m_engine.GetLightParams();
    // The mode selects the row; a custom or unknown mode returns -1, which means custom stepping.
    const EffectRow row = RowOf(params.mode);
    return row.thresholdRow < 0 ? -1 : FrameThreshold(row.thresholdRow, params.speed);
}

void MousePreviewEffects::DrawFrame() {
    const LightParams params = m_engine.GetLightParams();
    Draw(params.mode, params);
}

void MousePreviewEffects::StepCustom(DWORD now, bool tickCounted) {
    m_custom.Step(now, tickCounted);
}

MousePreviewEffects::LightState MousePreviewEffects::StateOf(int light) const {
    const std::lock_guard lock(m_mutex);
    // A light out of range reads as a default state.
    if (light < 0 || light >= kLightCount)
        return {};
    return m_lights[static_cast<std::size_t>(light)];
}

BYTE MousePreviewEffects::Phase() const {
    const std::lock_guard lock(m_mutex);
    return m_phase;
}
