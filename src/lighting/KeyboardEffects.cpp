/*
 * Draws the keyboard's lighting previews into a LightEffectEngine. RunPass is the driver: it
 * counts ticks, draws a built-in effect once enough ticks have passed or hands a custom effect to
 * the CustomEffectStepper, then runs the overlay pass and copies the engine's key colours into the
 * frame that Frame and CopyFrame read. Key presses, music bands and colour-sync values can arrive
 * from other threads; they are stored under m_mutex, which the drawing code also holds. The static
 * tables place light indexes in a column-by-row key matrix and give the orders (rings, snake,
 * trail, sweep, intro) that the effects walk.
 */
#include "lighting/KeyboardEffects.h"

#include "lighting/MousePreviewEffects.h"
#include "platform/SteadyTick.h"

#include <algorithm>
#include <chrono>

namespace {

using lighttables::BrightnessOfLevel;
using lighttables::kBreathingCurve;
using lighttables::kBreathingSize;
using lighttables::kWheelSize;
using lighttables::WheelColour;

using KE = KeyboardEffects;
// Marks an empty place in the order tables; drawing loops skip any entry at or above kNoLight.
constexpr BYTE kNone = KE::kNoLight;
constexpr int kWaveSize = 96;
// Counted ticks between frames, by speed 0-4. A threshold of 0 means RunPass draws on every pass.
constexpr std::array<int, 5> kThresholds = {8, 5, 3, 1, 0};
// Effects 13 and 15 run their own slower inner pace, so they step more often.
constexpr std::array<int, 5> kInnerPacedThresholds = {3, 3, 3, 3, 0};
// Music draws every 2 counted ticks, whatever the speed.
constexpr int kMusicThreshold = 2;
// Limits the overlay passes run in one EveryPass call, so a long stall cannot start an unbounded
// catch-up loop.
constexpr int kMaxPassesAtOnce = 64;

// Copies a shorter constant list into a fixed-size array and fills the rest with the fill value.
// The static_assert rejects, at compile time, a list longer than the target.
template <std::size_t Size, std::size_t Given>
constexpr std::array<BYTE, Size> Padded(const BYTE (&given)[Given], BYTE fill) {
    static_assert(Given <= Size);
    std::array<BYTE, Size> out{};
    for (std::size_t i = 0; i < Size; ++i)
        out[i] = i < Given ? given[i] : fill;
    return out;
}

// The light index of each key, column by column and top row first. Loops over the matrix skip
// entries that fail IsKey or lie at or above kNoLight.
constexpr std::array<KE::Column, KE::kColumns> kMatrix = {{
    {170, 120, 121, 122, 123, 124}, {170, 21, 42, 63, 84, 105},   {0, 22, 43, 64, 102, 106},
    {1, 23, 44, 65, 85, 20},        {2, 24, 45, 66, 86, 107},     {3, 25, 46, 67, 87, 126},
    {4, 26, 47, 68, 88, 127},       {18, 27, 48, 69, 89, 108},    {5, 28, 49, 70, 90, 128},
    {6, 29, 50, 71, 91, 129},       {7, 30, 51, 72, 92, 109},     {8, 31, 52, 73, 93, 125},
    {9, 32, 53, 74, 94, 110},       {10, 33, 54, 62, 100, 111},   {11, 34, 55, 75, 19, 130},
    {12, 101, 103, 79, 95, 112},    {13, 35, 56, 82, 80, 113},    {14, 36, 57, 83, 96, 114},
    {15, 37, 58, 17, 81, 115},      {170, 38, 59, 76, 97, 116},   {170, 39, 60, 77, 98, 104},
    {170, 40, 61, 78, 99, 117},     {170, 41, 16, 119, 118, 131},
}};

// Only indexes below kKeyLimit are drawn as keys; the matrix and order tables may hold larger
// markers.
constexpr bool IsKey(int light) {
    return light >= 0 && light < KE::kKeyLimit;
}

// Pads one ring with kNone. Callers must pass no more lights than kRingSize.
constexpr std::array<BYTE, KE::kRingSize> Ring(std::initializer_list<BYTE> lights) {
    std::array<BYTE, KE::kRingSize> ring{};
    ring.fill(kNone);
    std::size_t i = 0;
    for (BYTE light : lights)
        ring[i++] = light;
    return ring;
}

// The eight given places come first. The stride then adds the places not yet used, in a fixed
// order: k = 0, 1, 2 give places 11, 58, 105.
constexpr std::array<BYTE, KE::kSparkleSize> MakeSparkleList() {
    constexpr BYTE kGiven[] = {88, 24, 101, 57, 16, 69, 35, 34};
    std::array<BYTE, KE::kSparkleSize> list{};
    std::array<bool, KE::kOrderSize> used{};
    std::size_t n = 0;
    for (BYTE place : kGiven) {
        list[n++] = place;
        // Marking the given places keeps the stride from adding them a second time, so no place
        // appears twice.
        used[place] = true;
    }
    // A fixed stride through the places: 47 shares no factor with 126, so it meets each.
    for (std::size_t k = 0; n < list.size(); ++k) {
        const std::size_t place = (k * 47 + 11) % KE::kOrderSize;
        if (!used[place]) {
            used[place] = true;
            list[n++] = static_cast<BYTE>(place);
        }
    }
    return list;
}

// Rows of a column start 20 apart, each pair of columns 30 further on, all below 190:
// the drops fall out of step.
constexpr std::array<KE::Column, KE::kColumns> MakeSeeds15() {
    std::array<KE::Column, KE::kColumns> seeds{};
    for (int c = 0; c < KE::kColumns; ++c) {
        for (int r = 0; r < KE::kRows; ++r) {
            // Column 0 gives 72 at row 0 and 52 at row 1. At row 4 the raw value is -8; the second
            // modulo turns it into 182, so every seed stays in 0-189.
            const int v = ((72 + 30 * (c / 2) - 20 * r) % 190 + 190) % 190;
            seeds[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] = static_cast<BYTE>(v);
        }
    }
    return seeds;
}

// The key matrix below an empty top row, with the staggered left edge of the seven-row
// picture.
constexpr std::array<std::array<BYTE, KE::kLayoutRows>, KE::kColumns> MakeLayout22() {
    std::array<std::array<BYTE, KE::kLayoutRows>, KE::kColumns> layout{};
    for (std::size_t c = 0; c < layout.size(); ++c) {
        // Row 0 of the layout stays empty; the matrix rows move down by one.
        layout[c][0] = KE::kLayoutNone;
        for (std::size_t r = 0; r < KE::kRows; ++r) {
            const BYTE light = kMatrix[c][r];
            // Empty matrix places become kLayoutNone, the marker StartEffect skips when it seeds
            // the ripple pulse.
            layout[c][r + 1] = light == kNone ? KE::kLayoutNone : light;
        }
    }
    // Column 2 takes two keys of the next columns, which take its bottom two instead.
    layout[2] = {KE::kLayoutNone, 0, 22, 43, 64, 85, 107};
    layout[3][5] = 102;
    layout[4][6] = 106;
    return layout;
}

// Two columns at a time from the left edge to the right and back.
constexpr std::array<std::array<BYTE, KE::kRingSize>, KE::kSweepSteps> MakeSweep24() {
    std::array<std::array<BYTE, KE::kRingSize>, KE::kSweepSteps> sweep{};
    for (int s = 0; s < KE::kSweepSteps; ++s) {
        // t rises to half the steps and then falls, so step s and step kSweepSteps-1-s light the
        // same columns. At t = 0 both columns lie off the matrix and the step is empty; at t = 1
        // only column 0 is lit.
        const int t = s < KE::kSweepSteps / 2 ? s : KE::kSweepSteps - 1 - s;
        auto& step = sweep[static_cast<std::size_t>(s)];
        step.fill(kNone);
        std::size_t n = 0;
        for (int c : {t - 1, t - 2}) {
            for (int r = 0; r < KE::kRows; ++r) {
                const BYTE light =
                    c >= 0 && c < KE::kColumns
                        ? kMatrix[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]
                        : kNone;
                // Places that are not keys become kNone, which Sweep skips.
                step[n++] = IsKey(light) ? light : kNone;
            }
        }
    }
    return sweep;
}

// One key column a step, across the board.
constexpr std::array<std::array<BYTE, KE::kRows>, KE::kIntroSteps> MakeIntro14() {
    std::array<std::array<BYTE, KE::kRows>, KE::kIntroSteps> intro{};
    for (std::size_t s = 0; s < intro.size(); ++s) {
        for (std::size_t r = 0; r < KE::kRows; ++r) {
            // Step s lights column s+1, so column 0 never takes part. This needs kIntroSteps to be
            // smaller than the number of columns.
            const BYTE light = kMatrix[s + 1][r];
            intro[s][r] = IsKey(light) ? light : kNone;
        }
    }
    return intro;
}

constexpr BYTE kPulseGiven[] = {
    0,   4,   8,   14,  22,  33,  45,  61,  77,  84,  100, 110, 120, 130, 140, 150, 158, 166,
    175, 182, 191, 204, 220, 234, 255, 248, 241, 234, 227, 220, 213, 206, 200, 194, 188, 182,
    176, 170, 164, 158, 152, 146, 140, 134, 129, 124, 119, 114, 109, 104, 99,  94,  89,  85,
    81,  77,  73,  69,  65,  61,  57,  53,  49,  45,  42,  39,  36,  33,  30,  27,  24,  22,
    20,  18,  16,  14,  12,  10,  9,   8,   7,   6,   5,   4,   3,   2,   2,   1};

constexpr BYTE kSnakeGiven[] = {
    15, 14, 13,  12,  11,  10,  9,   8,   7,   6,   5,   4,   3,   2,   1,   0,   21,  42,
    63, 84, 105, 106, 107, 108, 109, 125, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119,
    41, 40, 39,  38,  37,  36,  35,  34,  33,  32,  31,  30,  29,  28,  27,  26,  25,  24,
    23, 22, 43,  64,  102, 85,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,
    98, 99, 78,  61,  60,  59,  58,  57,  56,  55,  54,  53,  52,  51,  50,  49,  48,  47,
    46, 45, 44,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  62,  75,  76,  77};

constexpr BYTE kTrailGiven[] = {
    0,  1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14, 15, 17, 18, 19,
    20, 41,  40,  39,  38,  37,  36,  35,  34,  33,  32,  31,  30,  29,  28, 27, 26, 25, 24,
    23, 22,  21,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53, 54, 55, 56, 57,
    58, 59,  60,  61,  119, 78,  77,  76,  75,  170, 74,  73,  72,  71,  70, 69, 68, 67, 66,
    65, 64,  63,  84,  170, 85,  86,  87,  88,  89,  90,  91,  92,  93,  94, 95, 96, 97, 98,
    99, 118, 117, 116, 115, 114, 113, 112, 111, 110, 109, 108, 107, 106, 105};

// Marks every light in the snake list. Rings and the ring rainbow draw only ring entries marked
// here.
constexpr std::array<bool, KE::kLightCount> MakeInSnake() {
    std::array<bool, KE::kLightCount> in{};
    for (BYTE light : kSnakeGiven)
        in[light] = true;
    return in;
}
constexpr std::array<bool, KE::kLightCount> kInSnake = MakeInSnake();

// A column and row offset from the pressed key. raise is added to the neighbour's level on a
// press, lower is taken from it on a release.
struct Neighbour {
    int dc;
    int dr;
    int raise;
    int lower;
};
// The spread of a press on effect 25: direct neighbours most, then the diagonals and
// two rows away, then two columns away.
constexpr std::array<Neighbour, 12> kSpread = {{
    {0, -1, 150, 15},
    {0, 1, 150, 15},
    {-1, 0, 150, 15},
    {1, 0, 150, 15},
    {-1, -1, 90, 90},
    {1, -1, 90, 90},
    {-1, 1, 90, 90},
    {1, 1, 90, 90},
    {0, -2, 90, 90},
    {0, 2, 90, 90},
    {-2, 0, 60, 90},
    {2, 0, 60, 90},
}};

// Band counts per group, read in order by groupQuietness. Their totals, 24 here and 21 below, must
// not exceed kBandCount.
constexpr std::array<int, 6> kGroups5 = {2, 3, 3, 4, 5, 7};
constexpr std::array<int, 6> kGroups6 = {2, 2, 3, 4, 5, 5};

BYTE Clamp8(int value) {
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

// Moves a hue on by step around the wheel, always in PhaseStep's direction 1.
BYTE NextHue(BYTE hue, int step) {
    return LightEffectEngine::PhaseStep(1, kWheelSize, hue, static_cast<BYTE>(step));
}

} // namespace

const std::array<KE::Column, KE::kColumns> KeyboardEffects::kKeyMatrix = kMatrix;

const std::array<std::array<BYTE, KE::kRingSize>, KE::kRingCount> KeyboardEffects::kRingTable = {{
    Ring({51}),
    Ring({30, 50, 71, 72, 52, 31}),
    Ring({8, 29, 49, 70, 91, 92, 93, 73, 53, 32}),
    Ring({7, 28, 48, 69, 90, 109, 94, 74, 54, 33, 9, 62}),
    Ring({6, 27, 47, 68, 89, 110, 95, 75, 55, 34, 10, 11}),
    Ring({5, 26, 46, 67, 88, 108, 111, 112, 56, 35, 12, 125}),
    Ring({4, 25, 45, 66, 87, 113, 96, 57, 36, 13}),
    Ring({3, 24, 44, 65, 86, 114, 115, 58, 37, 15, 14}),
    Ring({2, 23, 43, 64, 85, 107, 97, 76, 59, 38}),
    Ring({1, 22, 42, 63, 84, 106, 116, 98, 77, 60, 39, 102}),
    Ring({0, 21, 105, 117, 99, 78, 61, 40}),
    Ring({118, 119, 41}),
}};

const std::array<BYTE, KE::kOrderSize> KeyboardEffects::kSnakeOrder =
    Padded<KE::kOrderSize>(kSnakeGiven, kNone);
const std::array<BYTE, KE::kTrailSize> KeyboardEffects::kTrailOrder =
    Padded<KE::kTrailSize>(kTrailGiven, kNone);
const std::array<BYTE, 96>& KeyboardEffects::kWaveCurve96 = MousePreviewEffects::kWaveCurve;
const std::array<BYTE, KE::kPulseSize> KeyboardEffects::kPulseCurve =
    Padded<KE::kPulseSize>(kPulseGiven, 0);
const std::array<BYTE, KE::kSparkleSize> KeyboardEffects::kSparkleList = MakeSparkleList();
const std::array<KE::Column, KE::kColumns> KeyboardEffects::kSeeds15 = MakeSeeds15();
const std::array<std::array<BYTE, KE::kLayoutRows>, KE::kColumns> KeyboardEffects::kLayout22 =
    MakeLayout22();
const std::array<std::array<BYTE, KE::kRingSize>, KE::kSweepSteps> KeyboardEffects::kSweep24 =
    MakeSweep24();
const std::array<std::array<BYTE, KE::kRows>, KE::kIntroSteps> KeyboardEffects::kIntro14 =
    MakeIntro14();
const std::array<BYTE, KE::kIntroListSize> KeyboardEffects::kIntro14ListA = {
    30, 31, 32, 33, 54, 74, 94, 93, 92, 71, 50, 51, 52, 53, 73, 72};
const std::array<BYTE, KE::kIntroListSize> KeyboardEffects::kIntro14ListB = {
    94, 93, 92, 71, 50, 30, 31, 32, 33, 54, 74, 73, 72, 51, 52, 53};

// --- Pacing -----------------------------------------------------------------------------------

bool KeyboardEffects::IsCustom(int effect) {
    // Effect 0 or below, 19, and anything above kAudioColour count as custom: they are stepped
    // through the stepper instead of drawn.
    return effect <= 0 || effect == 19 || effect > kAudioColour;
}

// Returns counted ticks per frame. Example: the wave at speed 2 gives 3, and bounce or rain at
// speed 2 also give 3. Off and audio colour give 0, so they draw every pass; music gives 2; custom
// effects give -1.
int KeyboardEffects::FrameThreshold(int effect, int speed) {
    if (IsCustom(effect))
        return -1;
    const auto s = static_cast<std::size_t>(std::clamp(speed, 0, 4));
    switch (effect) {
    case kBounce:
    case kRain:
        return kInnerPacedThresholds[s];
    case kOff:
    case kAudioColour:
        return 0;
    case kMusic:
        return kMusicThreshold;
    default:
        return kThresholds[s];
    }
}

// Maps a band level onto 600 for silence, falling toward 0 at 2000: a band of 500 gives 600 - 150
// = 450.
int KeyboardEffects::Quietness(std::int64_t band) {
    // Band values come from another program: anything below 0 is silence.
    if (band <= 0)
        return 600;
    if (band > 2000)
        return 500;
    return static_cast<int>(600 - band * 600 / 2000);
}

// The stepper's wave calls back into CustomWave on this object. The overlay shares the caller's
// light-list lock, and ticks come from the steady clock until SetTickFunction replaces it.
KeyboardEffects::KeyboardEffects(LightEffectEngine& engine, std::recursive_mutex& lightListLock)
    : m_engine(engine), m_custom(engine, [this](const LightParams& params) { CustomWave(params); }),
      m_overlay(lightListLock), m_tick(tivrel::SteadyTickMs) {
    // The keyboard's one-colour steps run faster at middle speeds, and its blink steps
    // follow the speed of the lighting setting.
    constexpr BYTE kSpectrumStep = 5;
    m_custom.SetPace(kSpectrumStep, {8, 5, 3, 1, 0});
    m_custom.SetBlinkSpeed([this] { return m_engine.GetLightParams().speed; });
}

void KeyboardEffects::SetTickFunction(TickFunction tick) {
    // An empty function is ignored, so m_tick can always be called.
    if (tick)
        m_tick = std::move(tick);
}

void KeyboardEffects::SetRandomFunction(RandomFunction random) {
    const std::lock_guard lock(m_mutex);
    m_random = std::move(random);
}

unsigned KeyboardEffects::Random() {
    // A test-supplied function takes the place of the internal generator when one is set.
    return m_random ? m_random() : static_cast<unsigned>(m_generator());
}

int KeyboardEffects::FrameThreshold() const {
    const LightParams p = m_engine.GetLightParams();
    return FrameThreshold(p.mode, p.speed);
}

void KeyboardEffects::DrawFrame() {
    Step(m_engine.GetLightParams().mode);
}

void KeyboardEffects::StepCustom(DWORD now, bool tickCounted) {
    m_custom.Step(now, tickCounted);
}

void KeyboardEffects::EveryPass(DWORD now, int passes) {
    // Zero or negative counts still run one pass; 100 runs 64.
    const int n = std::clamp(passes, 1, kMaxPassesAtOnce);
    for (int i = 0; i < n; ++i)
        m_overlay.Pass(m_engine, now);
    const std::lock_guard lock(m_frameMutex);
    // The copy is made under m_frameMutex, so CopyFrame on another thread sees a whole frame.
    m_engine.CopyKeyColours(m_frame);
}

bool KeyboardEffects::RunsUnseen() const {
    const int mode = m_engine.GetLightParams().mode;
    return mode == kMusic || mode == kAudioColour;
}

std::vector<LightColour> KeyboardEffects::Frame() const {
    std::vector<LightColour> frame;
    CopyFrame(frame);
    return frame;
}

void KeyboardEffects::CopyFrame(std::vector<LightColour>& out) const {
    {
        const std::lock_guard lock(m_frameMutex);
        // Until the first EveryPass fills m_frame, readers get the engine's current colours.
        if (!m_frame.empty()) {
            out.assign(m_frame.begin(), m_frame.end());
            return;
        }
    }
    m_engine.CopyKeyColours(out);
}

void KeyboardEffects::RunPass() {
    const DWORD now = m_tick();
    // The first pass only sets the reference time, so no tick is counted on it.
    if (!m_passStarted) {
        m_passStarted = true;
        m_last = now;
    }
    bool counted = false;
    // A tick counts only when more than 1 ms has passed since the last counted one, and at most
    // one counts per pass. With passes at 0, 1 and 3 ms, only the pass at 3 counts.
    if (now - m_last > 1) {
        m_last = now;
        ++m_ticks;
        counted = true;
    }
    const int threshold = FrameThreshold();
    // A custom effect is stepped on every pass; a built-in effect is drawn only when enough
    // counted ticks have built up.
    if (threshold < 0) {
        StepCustom(now, counted);
    } else if (m_ticks >= threshold) {
        DrawFrame();
        m_ticks = 0;
    }
    EveryPass(now, 1);
}

// --- Inputs -----------------------------------------------------------------------------------

void KeyboardEffects::StartEffect(int effect) {
    // Every phase, hue, glow, wave and band is reset under the lock, and the engine's state
    // cleared, before the chosen effect seeds its own start.
    const std::lock_guard lock(m_mutex);
    m_phase = 0;
    m_secondPhase = 0;
    m_thirdPhase = 0;
    m_stepCounter = 0;
    m_stage = 0;
    m_hue.fill(0);
    m_glow.fill(0);
    m_wave = {};
    m_bands.fill(0);
    m_peak.fill(false);
    m_engine.ClearEffectState();

    switch (effect) {
    // Bounce starts from bit 6 of column 9 in every wave row, one of the two values Bounce
    // reflects.
    case kBounce:
        for (auto& row : m_wave)
            row[9] |= 1 << 6;
        return;
    case kRain:
        // Each rain key starts at its own kSeeds15 level, so drops fall out of step; hues are 6
        // apart per column.
        for (std::size_t c = 0; c < kMatrix.size(); ++c) {
            for (std::size_t r = 0; r < kRows; ++r) {
                const BYTE light = kMatrix[c][r];
                if (light < kNoLight) {
                    m_engine.SetLightLevel(light, kSeeds15[c][r]);
                    m_hue[light] = static_cast<BYTE>(6 * c);
                }
            }
        }
        return;
    case kCrossWave:
        // Cross wave starts from bit 0 of column 1, the state CrossWave keeps seeding.
        for (auto& row : m_wave)
            row[1] |= 1;
        return;
    case kCustomColours:
        return; // the page reads the keyboard's own colours
    case kRipplePulse:
        // Each column starts its phase at 192 - 8c, and each row takes 35 off. When the result
        // would reach 192 or more, 98 is taken off instead. Column 0 gives 157, 122, 87, 52, 17,
        // then 175 and 140.
        for (std::size_t c = 0; c < kLayout22.size(); ++c) {
            auto v = static_cast<BYTE>(192 - 8 * c);
            for (std::size_t r = 0; r < kLayoutRows; ++r) {
                const auto next = static_cast<BYTE>(v - 35);
                v = next >= 192 ? static_cast<BYTE>(v - 98) : next;
                const BYTE light = kLayout22[c][r];
                if (light < kLightCount) {
                    m_keyPhase[light] = v;
                    m_hue[light] = static_cast<BYTE>(7 * c);
                }
            }
        }
        return;
    default:
        for (std::size_t i = 0; i < m_hue.size(); ++i)
            m_hue[i] = static_cast<BYTE>(33 * (i + 1) % kWheelSize);
        return;
    }
}

void KeyboardEffects::KeyEvent(int light, bool press) {
    const std::lock_guard lock(m_mutex);
    // Lights outside the keys, or not found in the matrix, are ignored.
    if (!IsKey(light) || CellOf(light).column < 0)
        return;
    const auto i = static_cast<std::size_t>(light);
    switch (m_engine.GetLightParams().mode) {
    case kReactive:
        // A press sets the glow to rise and a release sets it to fade. Either event jumps the
        // level to 255 and picks a random hue.
        m_glow[i] = press ? 1 : 2;
        m_engine.SetLightLevel(light, 255);
        m_hue[i] = static_cast<BYTE>(Random() % kWheelSize);
        return;
    case kRipple:
    // Ripple and side wave start a wave only on a press.
    case kSideWave:
        if (press)
            Inject(light);
        return;
    case kReactiveSpread:
        if (press)
            SpreadPress(light);
        else
            SpreadRelease(light);
        return;
    default:
        return;
    }
}

void KeyboardEffects::SetMusicBands(const std::array<std::int32_t, kBandCount>& bands) {
    const std::lock_guard lock(m_mutex);
    m_bands = bands;
    // Only music with audio mode 2 builds up beats; every other mode just stores the bands for the
    // next frame.
    if (m_engine.GetLightParams().mode != kMusic || m_music.audioMode != 2)
        return;
    int sum = 0;
    for (std::int32_t v : bands)
        sum += Quietness(v);
    const int mean = sum / kBandCount;
    // A loud mean quietness of 0 adds 25, so the fourth loud call reaches 100 and fires; a mean of
    // 600 adds nothing. The beat ripple starts at light 51.
    m_beat += 25 - mean * 25 / 600;
    if (m_beat >= 71) {
        m_beat = 0;
        Inject(51);
    }
}

void KeyboardEffects::SetColourSyncValues(const std::array<std::int32_t, kSyncCount>& values) {
    const std::lock_guard lock(m_mutex);
    // Values are clamped to 0-255 before they are used as colour channels.
    for (std::size_t i = 0; i < values.size(); ++i)
        m_sync[i] = std::clamp(values[i], 0, 255);
}

void KeyboardEffects::SetMusicSettings(const AudioLightInfo& music) {
    const std::lock_guard lock(m_mutex);
    m_music = music;
}

void KeyboardEffects::SetZzccLedMode(BYTE mode) {
    const std::lock_guard lock(m_mutex);
    m_zzccLedMode = mode;
}

// --- State ------------------------------------------------------------------------------------

BYTE KeyboardEffects::Phase() const {
    const std::lock_guard lock(m_mutex);
    return m_phase;
}

BYTE KeyboardEffects::Hue(int light) const {
    const std::lock_guard lock(m_mutex);
    return light >= 0 && light < kLightCount ? m_hue[static_cast<std::size_t>(light)] : 0;
}

void KeyboardEffects::SetHue(int light, BYTE hue) {
    const std::lock_guard lock(m_mutex);
    if (light >= 0 && light < kLightCount)
        m_hue[static_cast<std::size_t>(light)] = hue;
}

BYTE KeyboardEffects::WaveBits(int row, int column) const {
    const std::lock_guard lock(m_mutex);
    // Only wave rows 0-3 exist; an index out of range reads 0 instead of faulting.
    if (row < 0 || row >= 4 || column < 0 || column >= kColumns)
        return 0;
    return m_wave[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void KeyboardEffects::SetWaveBits(int row, int column, BYTE bits) {
    const std::lock_guard lock(m_mutex);
    if (row >= 0 && row < 4 && column >= 0 && column < kColumns)
        m_wave[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = bits;
}

BYTE KeyboardEffects::GlowState(int light) const {
    const std::lock_guard lock(m_mutex);
    return light >= 0 && light < kLightCount ? m_glow[static_cast<std::size_t>(light)] : 0;
}

BYTE KeyboardEffects::KeyPhase(int light) const {
    const std::lock_guard lock(m_mutex);
    return light >= 0 && light < kLightCount ? m_keyPhase[static_cast<std::size_t>(light)] : 0;
}

std::int32_t KeyboardEffects::BeatAccumulator() const {
    const std::lock_guard lock(m_mutex);
    return m_beat;
}

// A linear search of the matrix. When the light is not found it returns a default Cell, and
// callers test column < 0.
KeyboardEffects::Cell KeyboardEffects::CellOf(int light) {
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            if (kMatrix[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] == light)
                return {c, r};
        }
    }
    return {};
}

bool KeyboardEffects::InSnakeOrder(int light) {
    return light >= 0 && light < kLightCount && kInSnake[static_cast<std::size_t>(light)];
}

// --- Drawing helpers --------------------------------------------------------------------------

LightRgb KeyboardEffects::ColourOf(int light, const LightParams& p) const {
    // Colourful effects use the light's own hue; the others use the fixed colour from the
    // settings.
    if (p.colourful)
        return WheelColour(m_hue[static_cast<std::size_t>(light)]);
    return {p.red, p.green, p.blue};
}

void KeyboardEffects::SetColour(int light, const LightRgb& rgb, int brightness) {
    m_engine.SetKeyColour(light, {rgb.red, rgb.green, rgb.blue, Clamp8(brightness)});
}

// Brightness is scaled by the light's level: b 200 at level 128 gives 100.
void KeyboardEffects::Draw(int light, const LightParams& p, int b) {
    SetColour(light, ColourOf(light, p), b * m_engine.LightLevel(light) / 256);
}

// --- Waves ------------------------------------------------------------------------------------

void KeyboardEffects::ApplyWaves(const LightParams& p) {
    // The four wave rows are ORed per column. Bit r lights row r of that column at full level and,
    // when colourful, gives it a new random hue.
    for (std::size_t c = 0; c < kMatrix.size(); ++c) {
        const int bits = m_wave[0][c] | m_wave[1][c] | m_wave[2][c] | m_wave[3][c];
        for (std::size_t r = 0; r < kRows; ++r) {
            const BYTE light = kMatrix[c][r];
            if ((bits >> r & 1) == 0 || light >= kNoLight)
                continue;
            m_engine.SetLightLevel(light, 255);
            if (p.colourful)
                m_hue[light] = static_cast<BYTE>(Random() % kWheelSize);
        }
    }
}

// The old state is copied first, so each row is built only from the previous frame. Each step,
// every bit in rows a and b moves up one row in its column (rows c and d down), and every bit in
// rows a and d is also copied one column left (rows b and c right). A bit 3 in a[5] becomes bit 2
// in a[5] plus bit 3 in a[4].
void KeyboardEffects::SpreadDiagonally() {
    const auto old = m_wave;
    auto& [a, b, c, d] = m_wave;
    const auto& [oa, ob, oc, od] = old;
    for (std::size_t i = 0; i < kColumns; ++i) {
        const bool last = i + 1 == kColumns;
        a[i] = static_cast<BYTE>(oa[i] >> 1 | (last ? 0 : oa[i + 1]));
        d[i] = static_cast<BYTE>(od[i] << 1 | (last ? 0 : od[i + 1]));
        b[i] = static_cast<BYTE>(ob[i] >> 1 | (i == 0 ? 0 : ob[i - 1]));
        c[i] = static_cast<BYTE>(oc[i] << 1 | (i == 0 ? 0 : oc[i - 1]));
    }
}

// Rows a and c are cleared. Row d moves one column left and row b one column right each frame, and
// bits pushed off the end are dropped.
void KeyboardEffects::SpreadSideways() {
    auto& [a, b, c, d] = m_wave;
    a.fill(0);
    c.fill(0);
    std::rotate(d.begin(), d.begin() + 1, d.end());
    d.back() = 0;
    std::rotate(b.rbegin(), b.rbegin() + 1, b.rend());
    b.front() = 0;
}

// The key's row bit is set in all four rows of its column, so the wave spreads out from it in
// every direction.
void KeyboardEffects::Inject(int light) {
    const Cell cell = CellOf(light);
    if (cell.column < 0)
        return;
    for (auto& row : m_wave)
        row[static_cast<std::size_t>(cell.column)] |= static_cast<BYTE>(1 << cell.row);
}

// --- Effects ----------------------------------------------------------------------------------

void KeyboardEffects::Step(int effect) {
    // These effects are drawn by the engine itself and return before m_mutex is taken.
    switch (effect) {
    case kSpectrum:
        m_engine.EffectSpectrum();
        return;
    case kBlink:
        m_engine.EffectBlink();
        return;
    case kBreathingFour:
        m_engine.EffectBreathingFourColours();
        return;
    case kBlinkFour:
        m_engine.EffectBlinkFourColours();
        return;
    case kOff:
        m_engine.EffectOff();
        return;
    default:
        break;
    }
    const LightParams p = m_engine.GetLightParams();
    // The settings' brightness level is turned into the 0-255 scale used by every draw below.
    const int b = BrightnessOfLevel(p.brightness);
    const std::lock_guard lock(m_mutex);
    switch (effect) {
    case kWave:
        return Columns(p, b, kWaveSize, 7, nullptr);
    case kPulseWave:
        return Columns(p, b, kBreathingSize, 7, &kPulseCurve);
    case kSnake:
        return Snake(p, b);
    case kColumnBreathing:
        return ColumnBreathing(p, b);
    case kRings:
        return Rings(p, b);
    case kReactive:
    case kReactiveSpread:
        return Glow(p, b);
    case kRipple:
        ApplyWaves(p);
        SpreadDiagonally();
        // Every key fades on the ripple schedule and turns its hue 7 further each frame.
        for (int i = 0; i < kKeyLimit; ++i) {
            m_engine.DecayLightLevel(i, kRipple);
            m_hue[static_cast<std::size_t>(i)] = NextHue(m_hue[static_cast<std::size_t>(i)], 7);
            Draw(i, p, b);
        }
        return;
    case kSideWave:
        ApplyWaves(p);
        SpreadSideways();
        for (int i = 0; i < kKeyLimit; ++i) {
            m_engine.DecayLightLevel(i, kSideWave);
            Draw(i, p, b);
        }
        return;
    case kSparkle:
        return Sparkle(p, b);
    case kHueCycle:
        for (std::size_t i = 0; i < m_hue.size(); ++i)
            m_hue[i] = static_cast<BYTE>((m_hue[i] + 1) % kWheelSize);
        for (int i = 0; i < kKeyLimit; ++i)
            SetColour(i, WheelColour(m_hue[static_cast<std::size_t>(i)]), b);
        return;
    case kRowRainbow:
        // The phase moves one hue per frame, and rows are 24 hues apart: at phase 0, row 1 shows
        // hue 25.
        m_phase = LightEffectEngine::PhaseStep(p.direction, kWheelSize, m_phase, 1);
        for (std::size_t c = 0; c < kMatrix.size(); ++c) {
            for (std::size_t r = 0; r < kRows; ++r) {
                if (IsKey(kMatrix[c][r]))
                    SetColour(kMatrix[c][r],
                              WheelColour((m_phase + 1 + 24 * static_cast<int>(r)) % kWheelSize),
                              b);
            }
        }
        return;
    case kBounce:
        return Bounce(p, b);
    case kIntro:
        return Intro(p, b);
    case kRain:
        return Rain(p, b);
    case kCrossWave:
        return CrossWave(p, b);
    case kFixedHue: {
        // zzcc modes 1-3 each choose their own fixed wheel hue; any other value uses hue 174.
        const int hue = m_zzccLedMode == 1   ? 25
                        : m_zzccLedMode == 2 ? 70
                        : m_zzccLedMode == 3 ? 95
                                             : 174;
        for (int i = 0; i < kLightCount; ++i)
            SetColour(i, WheelColour(hue), b);
        return;
    }
    case kRingRainbow:
        // The phase moves one hue per frame, and the rings are 7 hues apart.
        m_phase = LightEffectEngine::PhaseStep(p.direction, kWheelSize, m_phase, 1);
        for (int k = 0; k < kRingCount; ++k) {
            for (BYTE light : kRingTable[static_cast<std::size_t>(k)]) {
                if (InSnakeOrder(light))
                    SetColour(light, WheelColour((m_phase + 7 * (k + 1)) % kWheelSize), b);
            }
        }
        return;
    case kCustomColours:
        return CustomColours(b);
    case kTrail:
        return Trail(p, b);
    case kRipplePulse:
        return RipplePulse(p, b);
    case kSweep:
        return Sweep(p, b);
    case kMusic:
        return Music(p, b);
    case kAudioColour: {
        // Every pass: one fill, not a lock per light.
        m_engine.SetKeyColours(
            std::vector<LightColour>(kLightCount, LightColour{Clamp8(m_sync[0]), Clamp8(m_sync[1]),
                                                              Clamp8(m_sync[2]), Clamp8(b)}));
        return;
    }
    default:
        return; // custom effects are stepped, not drawn
    }
}

// Draws whole columns. Colourful effects give each column its own wheel hue. Otherwise there is
// one colour whose brightness follows a curve, shifted per column: the 96-entry wave curve when
// pulse is null, the pulse curve otherwise.
void KeyboardEffects::Columns(const LightParams& p, int b, int curveSize, int step,
                              const std::array<BYTE, kPulseSize>* pulse) {
    const bool wave = pulse == nullptr;
    if (p.colourful) {
        m_phase = LightEffectEngine::PhaseStep(p.direction, kWheelSize, m_phase, 1);
        // The wave starts one hue on and spreads 7 a column; the pulse 2 a column.
        const int start = wave ? 1 : 0;
        const int spread = wave ? step : 2;
        for (std::size_t c = 0; c < kMatrix.size(); ++c) {
            const LightRgb rgb =
                WheelColour((m_phase + start + spread * static_cast<int>(c)) % kWheelSize);
            for (BYTE light : kMatrix[c]) {
                if (IsKey(light))
                    SetColour(light, rgb, b);
            }
        }
        return;
    }
    m_phase = LightEffectEngine::PhaseStep(p.direction, static_cast<BYTE>(curveSize), m_phase, 1);
    const LightRgb rgb = {p.red, p.green, p.blue};
    for (std::size_t c = 0; c < kMatrix.size(); ++c) {
        // For a one-colour wave at phase 10, column 3 reads curve index (10 + 1 + 21) % 96 = 32.
        const int index = (m_phase + (wave ? 1 : 0) + step * static_cast<int>(c)) % curveSize;
        const int level = wave ? kWaveCurve96[static_cast<std::size_t>(index)]
                               : (*pulse)[static_cast<std::size_t>(index)];
        for (BYTE light : kMatrix[c]) {
            if (IsKey(light))
                SetColour(light, rgb, b * level / 256);
        }
    }
}

void KeyboardEffects::Snake(const LightParams& p, int b) {
    // Places along the snake are 5 apart in phase, on the wheel when colourful or on the wave
    // curve otherwise.
    const int size = p.colourful ? kWheelSize : kWaveSize;
    m_phase = LightEffectEngine::PhaseStep(p.direction, static_cast<BYTE>(size), m_phase, 1);
    for (int n = 0; n < kOrderSize; ++n) {
        const BYTE light = kSnakeOrder[static_cast<std::size_t>(n)];
        if (light >= kNoLight)
            continue;
        const int index = (m_phase + 5 * n) % size;
        if (p.colourful)
            SetColour(light, WheelColour(index), b);
        else
            SetColour(light, {p.red, p.green, p.blue},
                      b * kWaveCurve96[static_cast<std::size_t>(index)] / 256);
    }
}

void KeyboardEffects::ColumnBreathing(const LightParams& p, int b) {
    // The phase wraps at the breathing curve's size and ignores the direction; every column
    // breathes together.
    m_phase = static_cast<BYTE>(m_phase + 1 >= kBreathingSize ? 0 : m_phase + 1);
    const int brightness = kBreathingCurve[m_phase] * b / 256;
    for (std::size_t c = 0; c < kMatrix.size(); ++c) {
        const LightRgb rgb =
            p.colourful ? WheelColour(7 * static_cast<int>(c)) : LightRgb{p.red, p.green, p.blue};
        for (BYTE light : kMatrix[c]) {
            if (IsKey(light))
                SetColour(light, rgb, brightness);
        }
    }
}

void KeyboardEffects::Rings(const LightParams& p, int b) {
    if (!p.colourful) {
        for (int i = 0; i < kLightCount; ++i)
            SetColour(i, {p.red, p.green, p.blue}, b);
        return;
    }
    for (int k = 0; k < kRingCount; ++k) {
        for (BYTE light : kRingTable[static_cast<std::size_t>(k)]) {
            // Ring k shows hue 138 - 12k: the centre ring gets 138 and ring 11 gets 6.
            if (InSnakeOrder(light))
                SetColour(light, WheelColour(138 - 12 * k), b);
        }
    }
}

// Glow state 1 raises the level 15 a frame up to 255, and state 2 lowers it 5 a frame down to 0. A
// full key fades to dark in 51 frames.
void KeyboardEffects::Glow(const LightParams& p, int b) {
    for (int i = 0; i < kKeyLimit; ++i) {
        const BYTE state = m_glow[static_cast<std::size_t>(i)];
        const int level = m_engine.LightLevel(i);
        if (state == 1)
            m_engine.SetLightLevel(i, static_cast<BYTE>(std::min(255, level + 15)));
        else if (state == 2)
            m_engine.SetLightLevel(i, static_cast<BYTE>(std::max(0, level - 5)));
        Draw(i, p, b);
    }
}

void KeyboardEffects::Sparkle(const LightParams& p, int b) {
    // Six random places a frame are drawn from the first kSparklePicks entries of the sparkle list
    // and lit at full level; the decay below dims them.
    for (int n = 0; n < 6; ++n) {
        const BYTE place = kSparkleList[Random() % kSparklePicks];
        const BYTE light = kSnakeOrder[place];
        if (light >= kNoLight)
            continue;
        m_engine.SetLightLevel(light, 255);
        m_hue[light] = static_cast<BYTE>(Random() % kWheelSize);
    }
    for (int i = 0; i < kKeyLimit; ++i) {
        m_engine.DecayLightLevel(i, kSparkle);
        Draw(i, p, b);
    }
}

void KeyboardEffects::Bounce(const LightParams& p, int b) {
    constexpr std::size_t kColumn = 9;
    // The wave advances on every second frame, the first time on the third frame.
    const int bits =
        m_wave[0][kColumn] | m_wave[1][kColumn] | m_wave[2][kColumn] | m_wave[3][kColumn];
    // At the top or the bottom row the wave turns and runs both ways again.
    if (bits == 1 || bits == 64) {
        for (auto& row : m_wave)
            row[kColumn] |= static_cast<BYTE>(bits);
    }
    if (m_stepCounter > 1) {
        m_stepCounter = 0;
        ApplyWaves(p);
        SpreadDiagonally();
    }
    ++m_stepCounter;
    for (int i = 0; i < kKeyLimit; ++i) {
        m_engine.DecayLightLevel(i, kBounce);
        Draw(i, p, b);
    }
}

void KeyboardEffects::Intro(const LightParams& p, int b) {
    const auto light = [&](BYTE l) {
        if (l >= kNoLight)
            return;
        m_engine.SetLightLevel(l, 255);
        if (p.colourful)
            m_hue[l] = static_cast<BYTE>(Random() % kWheelSize);
    };
    // Stage 0 sweeps the columns. Stage 1 walks the two lists and then waits for light 72 to go
    // dark. Stage 2 starts a wave at light 52, and stage 3 spreads it until light 124 lights. The
    // last stage waits for 124 to go dark and starts again.
    switch (m_stage) {
    case 0:
        for (BYTE l : kIntro14[m_phase % kIntroSteps])
            light(l);
        if (++m_phase >= kIntroSteps) {
            m_phase = 0;
            m_stage = 1;
        }
        break;
    case 1:
        // Phases 0-30 give 31 steps, and both lists wrap by kIntroListSize.
        if (m_phase <= 30) {
            light(kIntro14ListA[m_phase % kIntroListSize]);
            light(kIntro14ListB[m_phase % kIntroListSize]);
            ++m_phase;
        } else if (m_engine.LightLevel(72) == 0) {
            m_stage = 2;
        }
        break;
    case 2:
        Inject(52);
        m_stage = 3;
        break;
    case 3:
        ApplyWaves(p);
        SpreadDiagonally();
        if (m_engine.LightLevel(124) != 0)
            m_stage = 4;
        break;
    default:
        if (m_engine.LightLevel(124) == 0) {
            m_stage = 0;
            m_phase = 0;
            m_wave = {}; // the next show starts without the last one's ripples
        }
        break;
    }
    for (int i = 0; i < kKeyLimit; ++i) {
        m_engine.DecayLightLevel(i, kIntro);
        Draw(i, p, b);
    }
}

void KeyboardEffects::Rain(const LightParams& p, int b) {
    for (BYTE light : kSnakeOrder) {
        if (light >= kNoLight)
            continue;
        // A drop's level climbs 2 per frame and wraps at the wheel size with a new hue. The level
        // also indexes kPulseCurve, so kPulseSize must be at least the wheel size.
        int level = m_engine.LightLevel(light) + 2;
        if (level >= kWheelSize) {
            level = 0;
            m_hue[light] = static_cast<BYTE>(Random() % kWheelSize);
        }
        m_engine.SetLightLevel(light, static_cast<BYTE>(level));
        SetColour(light, ColourOf(light, p),
                  b * kPulseCurve[static_cast<std::size_t>(level)] / 256);
    }
}

void KeyboardEffects::CrossWave(const LightParams& p, int b) {
    const auto orAt = [&](std::size_t c) {
        return m_wave[0][c] | m_wave[1][c] | m_wave[2][c] | m_wave[3][c];
    };
    // While only the top bit is left at column 1, it is seeded again, and likewise bit 6 at the
    // last column. This keeps the cross wave running.
    if (orAt(1) == 1) {
        for (auto& row : m_wave)
            row[1] |= 1;
    }
    if (orAt(kColumns - 1) == 64) {
        for (auto& row : m_wave)
            row[kColumns - 1] |= 64;
    }
    ApplyWaves(p);
    SpreadDiagonally();
    for (BYTE light : kSnakeOrder) {
        if (light >= kNoLight)
            continue;
        m_engine.DecayLightLevel(light, kCrossWave);
        Draw(light, p, b);
    }
}

// Keeps the colours read from the keyboard and sets only their brightness.
void KeyboardEffects::CustomColours(int b) {
    for (int i = 0; i < kKeyLimit; ++i) {
        LightColour c = m_engine.GetKeyColour(i);
        c.brightness = static_cast<BYTE>(b);
        m_engine.SetKeyColour(i, c);
    }
}

void KeyboardEffects::Trail(const LightParams& p, int b) {
    // A non-zero direction runs the trail forward 0-169 and wraps. Direction 0 runs it backward,
    // jumping from 0 to 170. Places at or past kTrailSize light nothing.
    constexpr int kLastPhase = 169;
    if (m_phase < kTrailSize && kTrailOrder[m_phase] < kNoLight)
        m_engine.SetLightLevel(kTrailOrder[m_phase], 254);
    if (p.direction != 0)
        m_phase = static_cast<BYTE>(m_phase >= kLastPhase ? 0 : m_phase + 1);
    else
        m_phase = static_cast<BYTE>(m_phase == 0 ? kLastPhase + 1 : m_phase - 1);
    for (BYTE light : kSnakeOrder) {
        if (light >= kNoLight)
            continue;
        m_engine.DecayLightLevel(light, kTrail);
        Draw(light, p, b);
    }
}

void KeyboardEffects::RipplePulse(const LightParams& p, int b) {
    // Each key's phase, seeded by StartEffect, moves on one per frame and wraps at the wheel size
    // with a new random hue.
    for (BYTE light : kSnakeOrder) {
        if (light >= kNoLight)
            continue;
        BYTE& phase = m_keyPhase[light];
        phase = static_cast<BYTE>(phase + 1);
        if (phase >= kWheelSize) {
            phase = 0;
            m_hue[light] = static_cast<BYTE>(Random() % kWheelSize);
        }
        SetColour(light, ColourOf(light, p), b * kPulseCurve[phase] / 256);
    }
}

void KeyboardEffects::Sweep(const LightParams& p, int b) {
    // The step's lights go to full level and hue 0. Every light then fades 5 a frame while its hue
    // climbs 3 a frame up to 255.
    m_phase = LightEffectEngine::PhaseStep(p.direction, kSweepSteps, m_phase, 1);
    for (BYTE light : kSweep24[m_phase]) {
        if (light < kNoLight) {
            m_engine.SetLightLevel(light, 255);
            m_hue[light] = 0;
        }
    }
    for (int i = 0; i < kLightCount; ++i) {
        const int level = m_engine.LightLevel(i);
        if (level != 0)
            m_engine.SetLightLevel(i, static_cast<BYTE>(std::max(0, level - 5)));
        BYTE& hue = m_hue[static_cast<std::size_t>(i)];
        hue = static_cast<BYTE>(std::min(255, hue + 3));
        // The hue stops at 255, past the wheel's end: it shows the wheel from its start.
        if (!p.colourful)
            SetColour(i, {p.red, p.green, p.blue}, b * m_engine.LightLevel(i) / 256);
        else
            SetColour(i, WheelColour(hue % kWheelSize), b);
    }
}

// --- Reactive spread (effect 25) --------------------------------------------------------------

namespace {

// Returns -1 for a place off the matrix or one that is not a key.
int NeighbourOf(int column, int row, const Neighbour& n) {
    const int c = column + n.dc;
    const int r = row + n.dr;
    if (c < 0 || c >= KE::kColumns || r < 0 || r >= KE::kRows)
        return -1;
    const BYTE light = kMatrix[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
    return IsKey(light) ? light : -1;
}

} // namespace

// The pressed key goes to full level and is marked held. Each neighbour gains its raise, capped at
// 255, and is set to rise.
void KeyboardEffects::SpreadPress(int light) {
    const Cell cell = CellOf(light);
    m_glow[static_cast<std::size_t>(light)] = 1;
    m_held[static_cast<std::size_t>(light)] = 1;
    m_engine.SetLightLevel(light, 255);
    for (const Neighbour& n : kSpread) {
        const int other = NeighbourOf(cell.column, cell.row, n);
        if (other < 0)
            continue;
        m_engine.SetLightLevel(
            other, static_cast<BYTE>(std::min(255, m_engine.LightLevel(other) + n.raise)));
        m_glow[static_cast<std::size_t>(other)] = 1;
    }
}

// True when light is a held key other than the released one, or a neighbour of one. Leaving out
// the released key stops its own press from keeping its neighbours lit.
bool KeyboardEffects::NearOtherHeld(int light, int released) const {
    for (int held = 0; held < kKeyLimit; ++held) {
        if (held == released || m_held[static_cast<std::size_t>(held)] == 0)
            continue;
        if (held == light)
            return true;
        const Cell cell = CellOf(held);
        for (const Neighbour& n : kSpread) {
            if (NeighbourOf(cell.column, cell.row, n) == light)
                return true;
        }
    }
    return false;
}

// Neighbours not kept up by another held key start to fade and lose their lower amount, never
// going below 0. A direct neighbour at 100 drops to 85; a diagonal at 60 drops to 0.
void KeyboardEffects::SpreadRelease(int light) {
    const Cell cell = CellOf(light);
    for (const Neighbour& n : kSpread) {
        const int other = NeighbourOf(cell.column, cell.row, n);
        if (other < 0 || NearOtherHeld(other, light))
            continue;
        m_glow[static_cast<std::size_t>(other)] = 2;
        const int level = m_engine.LightLevel(other);
        m_engine.SetLightLevel(other, static_cast<BYTE>(level < n.lower ? 0 : level - n.lower));
    }
    if (!NearOtherHeld(light, light))
        m_glow[static_cast<std::size_t>(light)] = 2;
    m_held[static_cast<std::size_t>(light)] = 0;
}

// --- Music (effect 29) ------------------------------------------------------------------------

void KeyboardEffects::DrawMusicLight(int light, bool lit, bool fade, int fgHue, int b,
                                     int schedule) {
    // With the seven-colour flag set, the foreground follows the given wheel hue; otherwise it is
    // the fixed foreground colour.
    const LightRgb fg = m_music.sevenColorFlags != 0
                            ? WheelColour(fgHue)
                            : LightRgb{m_music.fgRed, m_music.fgGreen, m_music.fgBlue};
    // A lit light goes to full level and shows the foreground at almost full brightness.
    if (lit) {
        m_engine.SetLightLevel(light, 255);
        SetColour(light, fg, b * 255 / 256);
        return;
    }
    if (fade)
        m_engine.DecayLightLevel(light, schedule);
    const int level = m_engine.LightLevel(light);
    // At level 9 or below a light shows the background colour at full brightness b.
    if (level > 9)
        SetColour(light, fg, b * level / 256);
    else
        SetColour(light, {m_music.bkRed, m_music.bkGreen, m_music.bkBlue}, b);
}

void KeyboardEffects::MusicBars(const std::array<int, kBandCount>& q,
                                const std::array<std::int32_t, kBandCount>& v,
                                std::array<bool, kLightCount>& lit,
                                std::array<bool, kLightCount>& fades) {
    // Levels as the step found them: a light's fade does not depend on the order of rows.
    std::array<BYTE, kLightCount + 1> before{};
    for (int i = 0; i < kLightCount; ++i)
        before[static_cast<std::size_t>(i)] = m_engine.LightLevel(i);
    const auto light = [&](std::size_t c, int r) {
        const BYTE l = kMatrix[c][static_cast<std::size_t>(r)];
        if (IsKey(l))
            lit[l] = true;
    };
    // Quietness 0 gives 1, lighting rows 1-5. Quietness 200 gives 3, and 500 or more gives 6 or 7,
    // lighting nothing.
    const auto barHeight = [](int quiet) { return (quiet + 100) * 6 / 600; };
    // A light fades only when the light above it was below the threshold as the step began.
    // Top-row lights keep the caller's default.
    const auto fadeBelowDimmed = [&](int threshold) {
        for (std::size_t c = 0; c < kMatrix.size(); ++c) {
            for (int r = 1; r < kRows; ++r) {
                const BYTE above = kMatrix[c][static_cast<std::size_t>(r - 1)];
                const BYTE l = kMatrix[c][static_cast<std::size_t>(r)];
                if (l < kLightCount)
                    fades[l] = before[above] < threshold;
            }
        }
    };
    const auto groupQuietness = [&](const std::array<int, 6>& groups) {
        std::array<int, 6> out{};
        std::size_t band = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            std::int64_t sum = 0;
            for (int k = 0; k < groups[g]; ++k)
                sum += v[band++];
            // Each group's sum is divided by 3, whatever the group's size.
            out[g] = Quietness(sum / 3);
        }
        return out;
    };

    switch (m_music.audioMode) {
    case 0:
        fadeBelowDimmed(10);
        for (std::size_t c = 0; c < kMatrix.size(); ++c) {
            for (int r = barHeight(q[c]); r < kRows; ++r)
                light(c, r);
        }
        return;
    case 1:
        for (int r = 0; r < kRows; ++r) {
            // The left half lights columns from (q1*12+1200)/600 up to 8, so q1 = 0 starts at
            // column 2 and q1 = 600 lights nothing. The right half runs from column 9 to 21 -
            // (q2*12+1200)/600.
            const int q1 = q[static_cast<std::size_t>((m_secondPhase + 3 * (r + 1)) % kBandCount)];
            const int q2 = q[static_cast<std::size_t>(11 + r)];
            for (int c = (q1 * 12 + 1200) / 600; c <= 8; ++c)
                light(static_cast<std::size_t>(c), r);
            for (int c = 9; c <= 21 - (q2 * 12 + 1200) / 600; ++c)
                light(static_cast<std::size_t>(c), r);
        }
        return;
    case 4:
        fadeBelowDimmed(5);
        for (std::size_t c = 0; c < kMatrix.size(); ++c) {
            // A column keeps its peak until its bottom key dims below 10, so each column shows one
            // peak at a time.
            if (m_peak[c] && before[kMatrix[c][kRows - 1]] < 10)
                m_peak[c] = false;
            const int h = barHeight(q[(m_secondPhase + c + 1) % kBandCount]);
            if (h < kRows && !m_peak[c]) {
                light(c, h);
                m_peak[c] = true;
            }
        }
        return;
    case 5: {
        const std::array<int, 6> g = groupQuietness(kGroups5);
        for (int r = 0; r < kRows; ++r) {
            // The row lights columns 0 to 23 - (g*23+2300)/600: a group quietness of 0 reaches
            // column 20, and 600 lights nothing.
            const int last = 23 - (g[static_cast<std::size_t>(5 - r)] * 23 + 2300) / 600;
            for (int c = 0; c <= std::min(last, kColumns - 1); ++c)
                light(static_cast<std::size_t>(c), r);
        }
        return;
    }
    case 6: {
        const std::array<int, 6> g = groupQuietness(kGroups6);
        for (int r = 0; r < kRows; ++r) {
            // k grows with quietness. Even rows light from column k to the right edge, odd rows
            // from the left edge to column 23 - k.
            const int k = g[static_cast<std::size_t>(5 - r)] * 23 / 600;
            const int first = r % 2 == 0 ? k : 0;
            const int last = r % 2 == 0 ? kColumns - 1 : std::min(23 - k, kColumns - 1);
            for (int c = std::max(first, 0); c <= last; ++c)
                light(static_cast<std::size_t>(c), r);
        }
        return;
    }
    default:
        return;
    }
}

void KeyboardEffects::Music(const LightParams& p, int b) {
    // The bands are taken and cleared each frame, so a frame with no new bands reads as silence,
    // since Quietness(0) is 600.
    const std::array<std::int32_t, kBandCount> v = m_bands;
    m_bands.fill(0);
    std::array<int, kBandCount> q{};
    int sum = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        q[i] = Quietness(v[i]);
        sum += q[i];
    }
    const int mean = sum / kBandCount;
    // The foreground hue drifts one wheel entry a step and 7 a column.
    m_thirdPhase = NextHue(m_thirdPhase, 1);

    switch (m_music.audioMode) {
    case 2:
        ApplyWaves(p);
        SpreadDiagonally();
        for (int i = 0; i < kKeyLimit; ++i) {
            m_engine.DecayLightLevel(i, kMusic);
            BYTE& hue = m_hue[static_cast<std::size_t>(i)];
            hue = NextHue(hue, 9);
            DrawMusicLight(i, false, false, hue, b, kMusic);
        }
        return;
    case 3: {
        // r runs from 0 when loud to 20 when quiet and sets both the phase step and how many rings
        // light. A mean of 300 gives r 10: rings 0-9 are lit full and the rest fade.
        const int r = mean * 20 / 600;
        m_phase =
            LightEffectEngine::PhaseStep(p.direction, kWheelSize, m_phase, static_cast<BYTE>(r));
        for (int k = 0; k < kRingCount; ++k) {
            const int hue = (m_phase + 9 * (k + 1)) % kWheelSize;
            for (BYTE light : kRingTable[static_cast<std::size_t>(k)]) {
                if (!InSnakeOrder(light))
                    continue;
                if (k < 20 - r) {
                    m_engine.SetLightLevel(light, 255);
                    SetColour(light, WheelColour(hue), b * 255 / 256);
                } else {
                    DrawMusicLight(light, false, true, hue, b, 0);
                }
            }
        }
        return;
    }
    default: {
        std::array<bool, kLightCount> lit{};
        std::array<bool, kLightCount> fades{};
        fades.fill(true);
        MusicBars(q, v, lit, fades);
        for (std::size_t c = 0; c < kMatrix.size(); ++c) {
            for (BYTE light : kMatrix[c]) {
                if (IsKey(light))
                    DrawMusicLight(light, lit[light], fades[light],
                                   (m_thirdPhase + 7 * static_cast<int>(c)) % kWheelSize, b,
                                   kMusic);
            }
        }
        // Audio mode 1 turns the band offset one place a frame, so the bars move across the bands.
        if (m_music.audioMode == 1)
            m_secondPhase = LightEffectEngine::PhaseStep(p.direction, kBandCount, m_secondPhase, 1);
        return;
    }
    }
}

// --- Custom stepping --------------------------------------------------------------------------

void KeyboardEffects::CustomWave(const LightParams& params) {
    // Called from the stepper after it has dropped its own lock, so taking m_mutex here cannot
    // deadlock against it. Keys are 12 apart in phase.
    const std::lock_guard lock(m_mutex);
    const int b = BrightnessOfLevel(params.brightness);
    const int size = params.colourful ? kWheelSize : kWaveSize;
    m_phase = LightEffectEngine::PhaseStep(params.direction, static_cast<BYTE>(size), m_phase, 1);
    for (int i = 0; i < kKeyLimit; ++i) {
        const int index = (m_phase + 12 * i) % size;
        if (params.colourful)
            SetColour(i, WheelColour(index), b);
        else
            SetColour(i, {params.red, params.green, params.blue},
                      b * kWaveCurve96[static_cast<std::size_t>(index)] / 256);
    }
}
