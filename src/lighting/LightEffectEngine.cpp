/*
 * Builds the constant tables of the built-in effects and runs the engine's whole-device effects.
 * The tables are a 192-entry colour wheel made from six ramp segments, a mirrored 128-step
 * breathing curve, the brightness levels and the blink half-periods. Each whole-device effect
 * fills every colour record with one colour and brightness. Breathing, spectrum and blink all
 * advance the same m_phase and m_colourIndex, so switching effects carries those values over. The
 * reactive helpers keep per-light levels and a 23-entry wave ring that the decay schedules,
 * marking and rotation act on, and BuildFrame turns the records into the device frame. Most public
 * calls take m_mutex; the private Breathe, Blink and FillAll expect it to be held already.
 */
#include "lighting/LightEffectEngine.h"

#include "platform/SteadyTick.h"

#include <algorithm>
#include <chrono>

namespace lighttables {

namespace {

// Six segments of 32 steps make up the 192 wheel entries.
constexpr int kSegmentSize = 32;

// kRising climbs from 1 to 255 and kFalling drops from 248 to 0, so each segment's ramp channel
// ends next to the value that channel holds in the following segment, without a jump.
constexpr std::array<BYTE, kSegmentSize> kRising = {
    1,  3,  5,  7,   10,  14,  18,  22,  26,  32,  38,  44,  50,  57,  65,  73,
    81, 89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255};
constexpr std::array<BYTE, kSegmentSize> kFalling = {
    248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77,
    69,  61,  53,  47,  41,  35,  29,  24,  20,  16,  12,  8,   6,   4,  2,  0};

// Each wheel segment: which channel holds 255, which 0 and which follows a ramp.
enum Channel : BYTE { kFull, kZero, kRise, kFall };
struct Segment {
    Channel red, green, blue;
};
constexpr std::array<Segment, 6> kSegments = {{
    {kFull, kRise, kZero},
    {kFall, kFull, kZero},
    {kZero, kFull, kRise},
    {kZero, kFall, kFull},
    {kRise, kZero, kFull},
    {kFull, kZero, kFall},
}};

// Gives one channel's value at step 0-31 of a segment; the step must stay inside the 32-entry
// ramps.
constexpr BYTE ChannelValue(Channel channel, int step) {
    switch (channel) {
    case kFull:
        return 255;
    case kZero:
        return 0;
    case kRise:
        return kRising[static_cast<std::size_t>(step)];
    case kFall:
        return kFalling[static_cast<std::size_t>(step)];
    }
    return 0;
}

// Worked examples: i = 0 is segment 0, step 0, giving (255, 1, 0); i = 40 is segment 1, step 8,
// giving (146, 255, 0); i = 191 is segment 5, step 31, giving (255, 0, 0).
constexpr std::array<LightRgb, kWheelSize + 1> MakeWheel() {
    std::array<LightRgb, kWheelSize + 1> wheel{};
    for (int i = 0; i < kWheelSize; ++i) {
        const Segment& s = kSegments[static_cast<std::size_t>(i / kSegmentSize)];
        const int step = i % kSegmentSize;
        wheel[static_cast<std::size_t>(i)] = {
            ChannelValue(s.red, step), ChannelValue(s.green, step), ChannelValue(s.blue, step)};
    }
    wheel[kWheelSize] = wheel[0];
    return wheel;
}

// The first half of the breathing curve, rising from 0 to 255 in 64 uneven steps; MakeBreathing
// mirrors it to fill the second half.
constexpr std::array<BYTE, kBreathingSize / 2> kBreathingRise = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  12,  14,  16,  18,  20,
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

constexpr std::array<BYTE, kBreathingSize> MakeBreathing() {
    std::array<BYTE, kBreathingSize> curve{};
    constexpr std::size_t half = kBreathingRise.size();
    for (std::size_t i = 0; i < half; ++i) {
        curve[i] = kBreathingRise[i];
        // Entry i and entry 127 - i get the same value, so the curve is 255 at entries 63 and 64
        // and 0 at both ends.
        curve[kBreathingSize - 1 - i] = kBreathingRise[i];
    }
    return curve;
}

} // namespace

const std::array<LightRgb, 4> kFourColours = {
    {{0, 255, 180}, {0, 255, 0}, {255, 255, 255}, {255, 0, 0}}};
const std::array<LightRgb, kWheelSize + 1> kColourWheel = MakeWheel();
const std::array<BYTE, kBreathingSize> kBreathingCurve = MakeBreathing();
const std::array<BYTE, kLevelCount> kBrightnessLevels = {0, 80, 135, 195, 255};
const std::array<BYTE, kLevelCount> kBlinkHalfPeriods = {8, 6, 4, 2, 1};

// Level 2 gives 135, level 9 gives 255 and a negative level gives 0.
BYTE BrightnessOfLevel(int level) {
    return kBrightnessLevels[static_cast<std::size_t>(std::clamp(level, 0, kLevelCount - 1))];
}

LightRgb WheelColour(int index) {
    // Entry 192 equals entry 0, so wrapping by 192 keeps every index in the wheel.
    return kColourWheel[static_cast<std::size_t>(index < 0 ? 0 : index % kWheelSize)];
}

} // namespace lighttables

namespace {

using namespace lighttables;

// One rule of a decay schedule: it matches when the level has any bit of mask set,
// or (mask 0) when the level is above threshold.
struct DecayRule {
    BYTE mask;
    BYTE threshold;
    BYTE amount;
};

// Rules are tried in order and the first match decides. Traced from 255 under this default
// schedule: 215, 175, 135, 95, 65, 35, 25, 17, 9, then down by 1 to 0, where no rule matches and
// the level stays.
constexpr std::array<DecayRule, 5> kDecayDefault = {
    {{0x80, 0, 40}, {0x40, 0, 30}, {0x20, 0, 10}, {0, 16, 8}, {0, 0, 1}}};
// Differs from the default only in the 0x20 step (15 instead of 10). From 255 it goes 215, 175,
// 135, 95, 65, 35, 20, 12, 11, and then down by 1.
constexpr std::array<DecayRule, 5> kDecaySchedule0 = {
    {{0x80, 0, 40}, {0x40, 0, 30}, {0x20, 0, 15}, {0, 16, 8}, {0, 0, 1}}};
// Mask 0x90 also catches bit 0x10. So 20 goes straight to 0, 100 (matched by 0x70) goes to 65, and
// 8 goes to 7.
constexpr std::array<DecayRule, 3> kDecaySchedule29 = {{{0x90, 0, 45}, {0x70, 0, 35}, {0, 0, 1}}};

struct DecaySchedule {
    int id;
    const DecayRule* rules;
    std::size_t count;
};
// Schedule ids that have their own rules; Decayed uses kDecayDefault for any other id.
constexpr std::array<DecaySchedule, 2> kDecaySchedules = {{
    {0, kDecaySchedule0.data(), kDecaySchedule0.size()},
    {29, kDecaySchedule29.data(), kDecaySchedule29.size()},
}};

BYTE Decayed(BYTE level, int schedule) {
    const DecayRule* rules = kDecayDefault.data();
    std::size_t count = kDecayDefault.size();
    for (const DecaySchedule& s : kDecaySchedules) {
        if (s.id == schedule) {
            rules = s.rules;
            count = s.count;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        const DecayRule& r = rules[i];
        // A mask rule tests bits and a mask-0 rule compares with the threshold. Every schedule
        // ends in {0, 0, 1}, which catches any non-zero level, so only a level of 0 is returned
        // unchanged.
        const bool match = r.mask != 0 ? (level & r.mask) != 0 : level > r.threshold;
        if (match) // a level below the step stops at 0 instead of wrapping round
            return static_cast<BYTE>(level > r.amount ? level - r.amount : 0);
    }
    return level;
}

// Caps the speed at the last half-period index, so any larger speed blinks at the fastest rate.
int Speed(const LightParams& p) {
    return std::min<int>(p.speed, kLevelCount - 1);
}

LightColour WithBrightness(const LightRgb& rgb, int brightness) {
    return {rgb.red, rgb.green, rgb.blue, static_cast<BYTE>(brightness)};
}

LightRgb ParamColour(const LightParams& p) {
    return {p.red, p.green, p.blue};
}

// The colour index of the wheel effects steps by 16 over 0-192; the four-colour
// effects step by 1 over 0-3. Both share one index, so each wraps what the other left.
BYTE NextWheelIndex(BYTE index, bool blink) {
    // Breathing keeps 192 for one round (176 + 16 is not above the limit), which WheelColour shows
    // as entry 0, and then wraps to 0; blink wraps from 176 straight to 0. A four-colour index
    // simply keeps stepping, so 3 becomes 19.
    const int next = index + 16;
    return static_cast<BYTE>(blink ? (next >= kWheelSize ? 0 : next)
                                   : (next > kWheelSize ? 0 : next));
}

// A wheel index left behind by another effect, such as 48, is at least 3 and restarts at 0.
BYTE NextFourIndex(BYTE index) {
    return static_cast<BYTE>(index >= 3 ? 0 : index + 1);
}

// The modulo keeps any shared index, including a wheel index, inside the four entries.
LightRgb FourColour(BYTE index) {
    return kFourColours[index % kFourColours.size()];
}

} // namespace

// Starts with the platform's steady millisecond tick; SetTickFunction can replace it.
LightEffectEngine::LightEffectEngine() : m_tick(tivrel::SteadyTickMs) {}

void LightEffectEngine::SetTickFunction(TickFunction tick) {
    const std::lock_guard lock(m_mutex);
    // An empty function is ignored, so Now always has a clock to call.
    if (tick)
        m_tick = std::move(tick);
}

// Reads m_tick without locking; its caller, Blink, runs with m_mutex already held.
DWORD LightEffectEngine::Now() const {
    return m_tick();
}

void LightEffectEngine::SetLightCount(int count) {
    const std::lock_guard lock(m_mutex);
    // A negative count leaves no records, and every record, old or new, becomes black at
    // brightness 0.
    m_records.assign(static_cast<std::size_t>(std::max(count, 0)), LightColour{});
}

int LightEffectEngine::LightCount() const {
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_records.size());
}

void LightEffectEngine::SetLightParams(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    m_params = params;
}

LightParams LightEffectEngine::GetLightParams() const {
    const std::lock_guard lock(m_mutex);
    return m_params;
}

void LightEffectEngine::SetKeyColour(int light, const LightColour& colour) {
    const std::lock_guard lock(m_mutex);
    if (light >= 0 && light < static_cast<int>(m_records.size()))
        m_records[static_cast<std::size_t>(light)] = colour;
}

LightColour LightEffectEngine::GetKeyColour(int light) const {
    const std::lock_guard lock(m_mutex);
    if (light < 0 || light >= static_cast<int>(m_records.size()))
        return {};
    return m_records[static_cast<std::size_t>(light)];
}

void LightEffectEngine::SetKeyColours(const std::vector<LightColour>& colours) {
    const std::lock_guard lock(m_mutex);
    // Copies the smaller of the two sizes. Extra colours are dropped, and records beyond the end
    // of colours keep their value.
    std::copy_n(colours.begin(), std::min(colours.size(), m_records.size()), m_records.begin());
}

std::vector<LightColour> LightEffectEngine::KeyColours() const {
    const std::lock_guard lock(m_mutex);
    return m_records;
}

void LightEffectEngine::CopyKeyColours(std::vector<LightColour>& out) const {
    const std::lock_guard lock(m_mutex);
    out.assign(m_records.begin(), m_records.end());
}

// Takes no lock because every caller already holds m_mutex, and std::mutex is not recursive.
int LightEffectEngine::FillAll(const LightColour& colour) {
    std::fill(m_records.begin(), m_records.end(), colour);
    return static_cast<int>(m_records.size());
}

int LightEffectEngine::Breathe(const LightParams& params, bool fourColours) {
    // The phase moves first. Reaching 0 (from 127 going up, or from 1 going down) advances the
    // colour index, so each full breath gets the next colour. A phase up to 191 left by spectrum
    // is brought into range: going up it resets to 0, going down it becomes 127.
    m_phase = PhaseStep(params.direction, kBreathingSize, m_phase, 1);
    if (m_phase == 0)
        m_colourIndex =
            fourColours ? NextFourIndex(m_colourIndex) : NextWheelIndex(m_colourIndex, false);
    LightRgb rgb = ParamColour(params);
    if (fourColours)
        rgb = FourColour(m_colourIndex);
    else if (params.colourful)
        rgb = WheelColour(m_colourIndex);
    // The brightness is the curve value times the level brightness, divided by 256. At phase 63
    // (curve 255) and level 2 (135) it is 255 * 135 / 256 = 134.
    const int brightness =
        kBreathingCurve[m_phase % kBreathingSize] * BrightnessOfLevel(params.brightness) / 256;
    return FillAll(WithBrightness(rgb, brightness));
}

int LightEffectEngine::Blink(const LightParams& params, bool fourColours) {
    const DWORD now = Now();
    // Speed 0 gives 8 * 200 = 1600 ms per half-period; speed 4 gives 200 ms.
    const DWORD halfPeriod =
        kBlinkHalfPeriods[static_cast<std::size_t>(Speed(params))] * kBlinkUnitMs;
    // Unsigned subtraction keeps the elapsed time correct across a tick wraparound. Because
    // m_blinkTime starts at 0, the first call toggles at once unless the clock still reads less
    // than one half-period.
    if (now - m_blinkTime >= halfPeriod) {
        m_blinkState = m_blinkState ? 0 : 1;
        m_blinkTime = now;
        // The index advances on every toggle, off halves included. Starting from index 0 and state
        // 0, the lit halves show four-colour entries 1 and 3 in turn, and wheel colours on lit
        // halves are 32 entries apart.
        m_colourIndex =
            fourColours ? NextFourIndex(m_colourIndex) : NextWheelIndex(m_colourIndex, true);
    }
    // The off half writes black at brightness 0 to every record.
    if (!m_blinkState)
        return FillAll({});
    LightRgb rgb = ParamColour(params);
    if (fourColours)
        rgb = FourColour(m_colourIndex);
    else if (params.colourful)
        rgb = WheelColour(m_colourIndex);
    return FillAll(WithBrightness(rgb, BrightnessOfLevel(params.brightness)));
}

int LightEffectEngine::EffectBreathing() {
    const std::lock_guard lock(m_mutex);
    return Breathe(m_params, false);
}

int LightEffectEngine::EffectBreathing(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    return Breathe(params, false);
}

int LightEffectEngine::EffectBreathingFourColours() {
    const std::lock_guard lock(m_mutex);
    return Breathe(m_params, true);
}

int LightEffectEngine::EffectBreathingFourColours(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    return Breathe(params, true);
}

int LightEffectEngine::EffectStatic() {
    const std::lock_guard lock(m_mutex);
    return FillAll(WithBrightness(ParamColour(m_params), BrightnessOfLevel(m_params.brightness)));
}

int LightEffectEngine::EffectStatic(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    return FillAll(WithBrightness(ParamColour(params), BrightnessOfLevel(params.brightness)));
}

int LightEffectEngine::EffectSpectrum() {
    // Copies the record through GetLightParams, which releases the lock before the stepping
    // overload takes it again; holding m_mutex across this call would deadlock.
    return EffectSpectrum(GetLightParams());
}

int LightEffectEngine::EffectSpectrum(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    // Shares m_phase with breathing, but steps it over 0-191 here.
    m_phase = PhaseStep(params.direction, kWheelSize, m_phase, 1);
    return FillAll(WithBrightness(WheelColour(m_phase), BrightnessOfLevel(params.brightness)));
}

int LightEffectEngine::EffectBlink() {
    const std::lock_guard lock(m_mutex);
    return Blink(m_params, false);
}

int LightEffectEngine::EffectBlink(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    return Blink(params, false);
}

int LightEffectEngine::EffectBlinkFourColours() {
    const std::lock_guard lock(m_mutex);
    return Blink(m_params, true);
}

int LightEffectEngine::EffectBlinkFourColours(const LightParams& params) {
    const std::lock_guard lock(m_mutex);
    return Blink(params, true);
}

int LightEffectEngine::EffectOff() {
    const std::lock_guard lock(m_mutex);
    return FillAll({});
}

// Examples with limit 192: going up, 191 becomes 0; going down, 0 wraps to 255, which is not below
// 192, so it becomes 191. Going down by a step of 16 from 3 gives 243 and then 176.
BYTE LightEffectEngine::PhaseStep(BYTE direction, BYTE limit, BYTE phase, BYTE step) {
    if (direction != 0) {
        const int next = phase + step;
        return static_cast<BYTE>(next >= limit ? 0 : next);
    }
    const BYTE next = static_cast<BYTE>(phase - step);
    return static_cast<BYTE>(next >= limit ? limit - step : next);
}

void LightEffectEngine::DecayLightLevel(int light, int schedule) {
    const std::lock_guard lock(m_mutex);
    // Indexes outside the 170-entry level table are ignored.
    if (light >= 0 && light < kLevelTableSize)
        m_levels[static_cast<std::size_t>(light)] =
            Decayed(m_levels[static_cast<std::size_t>(light)], schedule);
}

void LightEffectEngine::MarkActiveLights() {
    MarkActiveLights(kMarkedLights);
}

void LightEffectEngine::MarkActiveLights(int count) {
    const std::lock_guard lock(m_mutex);
    // Wave entry i marks level i, so only lights below min(count, 23) can be marked.
    const std::size_t n = static_cast<std::size_t>(std::clamp(count, 0, kWaveSize));
    for (std::size_t i = 0; i < n; ++i) {
        if (m_wave[i] != 0)
            m_levels[i] = 255;
    }
}

void LightEffectEngine::RotateWave(bool towardsEnd) {
    RotateWave(towardsEnd, kWaveSize);
}

void LightEffectEngine::RotateWave(bool towardsEnd, int entries) {
    const std::lock_guard lock(m_mutex);
    // A range of fewer than two entries cannot rotate.
    const auto n = static_cast<std::ptrdiff_t>(std::clamp(entries, 0, kWaveSize));
    if (n < 2)
        return;
    const auto first = m_wave.begin();
    // Towards the end, the last entry comes to the front, so [1, 0, 0] becomes [0, 1, 0]; the
    // other way, the first entry goes to the back.
    if (towardsEnd)
        std::rotate(first, first + n - 1, first + n);
    else
        std::rotate(first, first + 1, first + n);
}

// Leaves m_phase, the colour index and the blink state unchanged.
void LightEffectEngine::ClearEffectState() {
    const std::lock_guard lock(m_mutex);
    m_levels.fill(0);
    m_wave.fill(0);
}

BYTE LightEffectEngine::LightLevel(int light) const {
    const std::lock_guard lock(m_mutex);
    return light >= 0 && light < kLevelTableSize ? m_levels[static_cast<std::size_t>(light)] : 0;
}

void LightEffectEngine::SetLightLevel(int light, BYTE level) {
    const std::lock_guard lock(m_mutex);
    if (light >= 0 && light < kLevelTableSize)
        m_levels[static_cast<std::size_t>(light)] = level;
}

BYTE LightEffectEngine::WaveEntry(int index) const {
    const std::lock_guard lock(m_mutex);
    return index >= 0 && index < kWaveSize ? m_wave[static_cast<std::size_t>(index)] : 0;
}

void LightEffectEngine::SetWaveEntry(int index, BYTE value) {
    const std::lock_guard lock(m_mutex);
    if (index >= 0 && index < kWaveSize)
        m_wave[static_cast<std::size_t>(index)] = value;
}

BYTE LightEffectEngine::Phase() const {
    const std::lock_guard lock(m_mutex);
    return m_phase;
}

void LightEffectEngine::SetPhase(BYTE phase) {
    const std::lock_guard lock(m_mutex);
    m_phase = phase;
}

BYTE LightEffectEngine::ColourIndex() const {
    const std::lock_guard lock(m_mutex);
    return m_colourIndex;
}

BYTE LightEffectEngine::BlinkState() const {
    const std::lock_guard lock(m_mutex);
    return m_blinkState;
}

void LightEffectEngine::SetHostLightingControl(bool on) {
    const std::lock_guard lock(m_mutex);
    m_hostLightingControl = on;
}

bool LightEffectEngine::HostLightingControl() const {
    const std::lock_guard lock(m_mutex);
    return m_hostLightingControl;
}

void LightEffectEngine::SetLightPreview(bool on) {
    const std::lock_guard lock(m_mutex);
    m_lightPreview = on;
}

// The flag is atomic and set without m_mutex, which lets the inline PictureShown read it without
// the lock too.
void LightEffectEngine::SetPictureShown(bool shown) {
    m_pictureShown = shown;
}

bool LightEffectEngine::LightPreview() const {
    const std::lock_guard lock(m_mutex);
    return m_lightPreview;
}

std::vector<BYTE> LightEffectEngine::BuildFrame(bool dark) const {
    std::vector<BYTE> frame;
    BuildFrame(frame, dark);
    return frame;
}

void LightEffectEngine::BuildFrame(std::vector<BYTE>& frame, bool dark) const {
    const std::lock_guard lock(m_mutex);
    // An empty frame tells the caller that the host does not control lighting; dark still returns
    // a full-size black frame.
    if (!m_hostLightingControl) {
        frame.clear();
        return;
    }
    frame.assign(3 * m_records.size(), 0);
    if (dark)
        return;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        // The skip only applies when there are more than 170 records; that light's three bytes
        // stay 0.
        if (static_cast<int>(i) == kFrameSkippedLight)
            continue;
        const LightColour& r = m_records[i];
        // Each channel is scaled by brightness and shifted right by 8: red 255 at brightness 255
        // gives 254, and at brightness 128 gives 127.
        frame[3 * i] = static_cast<BYTE>((r.red * r.brightness) >> 8);
        frame[3 * i + 1] = static_cast<BYTE>((r.green * r.brightness) >> 8);
        frame[3 * i + 2] = static_cast<BYTE>((r.blue * r.brightness) >> 8);
    }
}
