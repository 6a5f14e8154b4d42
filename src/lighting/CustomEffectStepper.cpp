/*
 * Plays a custom effect's step list, holding each step for its time and drawing it through the
 * engine at a pace counted in ticks. The step list, the current index, the timing, the paces and
 * the blink speed share one mutex. Step copies what it needs under the lock and draws after
 * releasing it. SetEffectSteps clears the started flag, so the next Step begins again at step 0
 * with fresh timing.
 */
#include "lighting/CustomEffectStepper.h"

#include <algorithm>
#include <array>

namespace {

// Default pace: at speed 0 a frame is drawn on every 8th counted tick, at speed 4 on every counted
// tick.
constexpr CustomEffectStepper::Pace kStepThresholds = {8, 6, 4, 2, 1};

// Step modes and what each draws.
enum class StepDraw { Breathing, Static, Blink, Wave, Spectrum, Nothing };
// Indexed by step mode. Mode 3 draws nothing, and Step also draws nothing for any mode of 6 or
// above.
constexpr std::array<StepDraw, 6> kStepDraws = {StepDraw::Breathing, StepDraw::Static,
                                                StepDraw::Blink,     StepDraw::Nothing,
                                                StepDraw::Wave,      StepDraw::Spectrum};

} // namespace

CustomEffectStepper::CustomEffectStepper(LightEffectEngine& engine, WaveFunction wave)
    : m_engine(engine), m_wave(std::move(wave)) {
    // Every mode uses the default pace until a family replaces it with SetPace.
    m_paces.fill(kStepThresholds);
}

void CustomEffectStepper::SetPace(BYTE mode, const Pace& pace) {
    const std::lock_guard lock(m_mutex);
    // Modes beyond the six pace slots are ignored.
    if (mode < m_paces.size())
        m_paces[mode] = pace;
}

void CustomEffectStepper::SetBlinkSpeed(SpeedFunction speed) {
    const std::lock_guard lock(m_mutex);
    m_blinkSpeed = std::move(speed);
}

void CustomEffectStepper::SetEffectSteps(const std::vector<LedEffectStep>& steps) {
    const std::lock_guard lock(m_mutex);
    m_steps = steps;
    m_started = false;
}

int CustomEffectStepper::CurrentStep() const {
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_step);
}

void CustomEffectStepper::Step(DWORD now, bool tickCounted) {
    LightParams params;
    StepDraw draw = StepDraw::Nothing;
    SpeedFunction blinkSpeed;
    {
        const std::lock_guard lock(m_mutex);
        if (m_steps.empty()) {
            m_engine.EffectOff();
            return;
        }
        // A new list, or an index left past the end of a shorter list, restarts at step 0 with the
        // counter cleared.
        if (!m_started || m_step >= m_steps.size()) {
            m_started = true;
            m_step = 0;
            m_stepSince = now;
            m_counter = 0;
        }
        // Moves on by at most one step per call, even when several steps' times have passed. The
        // unsigned difference stays correct when the millisecond tick wraps.
        if (now - m_stepSince >= m_steps[m_step].time) {
            m_step = (m_step + 1) % m_steps.size();
            m_stepSince = now;
        }
        // Without a counted tick only the step timing moves and nothing is drawn.
        if (!tickCounted)
            return;
        const LedEffectStep& step = m_steps[m_step];
        const Pace& pace = step.mode < m_paces.size() ? m_paces[step.mode] : kStepThresholds;
        // Speeds above 4 use the last pace entry. With the default pace at speed 0, this returns
        // until the 8th counted tick and then draws.
        if (++m_counter < pace[std::min<std::size_t>(step.speed, 4)])
            return;
        m_counter = 0;
        params = LightParams(step);
        if (step.mode < kStepDraws.size())
            draw = kStepDraws[step.mode];
        blinkSpeed = m_blinkSpeed;
    }
    // The blink speed function is copied under the lock but called outside it, so it can read the
    // engine without holding this lock.
    if (draw == StepDraw::Blink && blinkSpeed)
        params.speed = blinkSpeed();
    // Drawn outside the lock: the wave takes the family's own lock.
    switch (draw) {
    case StepDraw::Breathing:
        m_engine.EffectBreathing(params);
        break;
    case StepDraw::Static:
        m_engine.EffectStatic(params);
        break;
    case StepDraw::Blink:
        m_engine.EffectBlink(params);
        break;
    case StepDraw::Wave:
        if (m_wave)
            m_wave(params);
        break;
    case StepDraw::Spectrum:
        m_engine.EffectSpectrum(params);
        break;
    case StepDraw::Nothing:
        break;
    }
}
