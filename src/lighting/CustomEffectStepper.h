#pragma once

// Shows the steps of a custom light effect in turn, each for its time: the step's
// mode chooses the picture (breathing, static, blink, the family's own wave, one
// wheel colour), drawn at the pace of the step's speed. Every family preview uses
// one; the steps are the page's effect list, guarded by this object's lock.

#include "lighting/LightEffectEngine.h"
#include "profile/ProfileRecords.h"

#include <array>
#include <functional>
#include <mutex>
#include <vector>

class CustomEffectStepper {
public:
    // The family's wave, drawn for steps of the wave mode.
    using WaveFunction = std::function<void(const LightParams& params)>;

    CustomEffectStepper(LightEffectEngine& engine, WaveFunction wave);

    using Pace = std::array<BYTE, 5>; // counted ticks between frames, by speed 0-4
    using SpeedFunction = std::function<BYTE()>;

    void SetEffectSteps(const std::vector<LedEffectStep>& steps);
    // A family's own pace for the steps of one mode.
    void SetPace(BYTE mode, const Pace& pace);
    // Blink steps take their half-period from this speed instead of their own.
    void SetBlinkSpeed(SpeedFunction speed);
    // One pass at time now (ms); tickCounted when a tick passed. No steps: all off.
    void Step(DWORD now, bool tickCounted);
    int CurrentStep() const;

private:
    LightEffectEngine& m_engine;
    WaveFunction m_wave;
    mutable std::mutex m_mutex;
    std::array<Pace, 6> m_paces;
    SpeedFunction m_blinkSpeed;
    std::vector<LedEffectStep> m_steps;
    std::size_t m_step = 0;
    DWORD m_stepSince = 0;
    bool m_started = false;
    int m_counter = 0;
};
