// The keyboard's lighting effects: key geometry tables, effect starts and pacing,
// effects frame by frame, waves, reactive keys, the music effect, the audio colour,
// custom stepping and the per-light overlay.

#include "lighting/KeyboardEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>

using namespace lighttables;
using KE = KeyboardEffects;

namespace {

constexpr int kB = 195; // brightness level 3

LightParams Params(int mode, BYTE colourful, BYTE direction = 1, BYTE speed = 4) {
    LightParams p;
    p.mode = static_cast<BYTE>(mode);
    p.brightness = 3;
    p.speed = speed;
    p.direction = direction;
    p.colourful = colourful;
    p.red = 200;
    p.green = 100;
    p.blue = 50;
    return p;
}

LightRgb Rgb(const LightColour& c) {
    return {c.red, c.green, c.blue};
}

constexpr LightRgb kParamColour = {200, 100, 50};

class KeyboardEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.SetLightCount(KE::kLightCount);
        effects.SetTickFunction([this] { return now; });
    }
    // Selects and starts an effect as the page does on a new settings block.
    void Start(const LightParams& p) {
        engine.SetLightParams(p);
        effects.StartEffect(p.mode);
    }
    void Music(BYTE mode) {
        AudioLightInfo music;
        music.audioMode = mode;
        music.bkRed = 1;
        music.bkGreen = 2;
        music.bkBlue = 3;
        music.fgRed = 250;
        music.fgGreen = 0;
        music.fgBlue = 10;
        effects.SetMusicSettings(music);
        Start(Params(KE::kMusic, 0));
    }
    void Bands(std::int32_t value) {
        std::array<std::int32_t, KE::kBandCount> bands{};
        bands.fill(value);
        effects.SetMusicBands(bands);
    }
    bool Lit(int light) const { return Rgb(engine.GetKeyColour(light)) == LightRgb{250, 0, 10}; }

    DWORD now = 1000;
    LightEffectEngine engine;
    std::recursive_mutex lightListLock;
    KeyboardEffects effects{engine, lightListLock};
};

TEST(KeyboardTables, BeginAsGiven) {
    EXPECT_EQ(KE::kKeyMatrix[0], (KE::Column{170, 120, 121, 122, 123, 124}));
    EXPECT_EQ(KE::kKeyMatrix[13], (KE::Column{10, 33, 54, 62, 100, 111}));
    EXPECT_EQ(KE::kKeyMatrix[22], (KE::Column{170, 41, 16, 119, 118, 131}));

    EXPECT_EQ(KE::kRingTable[0][0], 51);
    EXPECT_EQ(KE::kRingTable[0][1], 170);
    EXPECT_EQ(KE::kRingTable[9][11], 102);
    EXPECT_EQ(KE::kRingTable[11][3], 170);

    std::set<int> snake;
    for (int n = 0; n < 107; ++n)
        snake.insert(KE::kSnakeOrder[static_cast<std::size_t>(n)]);
    EXPECT_EQ(snake.size(), 107u);
    EXPECT_EQ(KE::kSnakeOrder[0], 15);
    EXPECT_EQ(KE::kSnakeOrder[106], 77);
    for (int n = 107; n < KE::kOrderSize; ++n)
        EXPECT_EQ(KE::kSnakeOrder[static_cast<std::size_t>(n)], 170) << n;

    EXPECT_EQ(KE::kTrailOrder[16], 17);
    EXPECT_EQ(KE::kTrailOrder[66], 170);
    EXPECT_EQ(KE::kTrailOrder[109], 105);
    EXPECT_EQ(KE::kTrailOrder[110], 170);
    // Every phase the trail reaches has a place.
    EXPECT_EQ(KE::kTrailOrder.size(), 171u);
    EXPECT_EQ(KE::kTrailOrder[170], 170);

    EXPECT_EQ(KE::kWaveCurve96[0], 22);
    EXPECT_EQ(KE::kWaveCurve96[47], 255);
    EXPECT_EQ(KE::kWaveCurve96[48], 255);
    EXPECT_EQ(KE::kWaveCurve96[95], 22);
    EXPECT_EQ(KE::kPulseCurve[24], 255);
    EXPECT_EQ(KE::kPulseCurve[25], 248);
    EXPECT_EQ(KE::kPulseCurve[87], 1);
    for (std::size_t i = 88; i < KE::kPulseCurve.size(); ++i)
        EXPECT_EQ(KE::kPulseCurve[i], 0) << i;
}

TEST(KeyboardTables, OwnTablesBeginAsGivenAndStayInRange) {
    const BYTE sparkle[] = {88, 24, 101, 57, 16, 69, 35, 34};
    for (std::size_t i = 0; i < std::size(sparkle); ++i)
        EXPECT_EQ(KE::kSparkleList[i], sparkle[i]);
    const std::set<BYTE> places(KE::kSparkleList.begin(), KE::kSparkleList.end());
    EXPECT_EQ(places.size(), KE::kSparkleList.size());
    EXPECT_LT(*places.rbegin(), KE::kOrderSize);

    for (std::size_t c : {0u, 1u})
        EXPECT_EQ(KE::kSeeds15[c], (KE::Column{72, 52, 32, 12, 182, 162})) << c;
    for (const KE::Column& column : KE::kSeeds15) {
        for (BYTE level : column)
            EXPECT_LE(level, 192);
    }

    EXPECT_EQ(KE::kLayout22[2], (std::array<BYTE, 7>{255, 0, 22, 43, 64, 85, 107}));
    std::set<BYTE> laidOut;
    for (const auto& column : KE::kLayout22) {
        for (BYTE light : column)
            EXPECT_TRUE(light == KE::kLayoutNone || laidOut.insert(light).second) << int{light};
    }

    EXPECT_EQ(KE::kIntro14ListA, (std::array<BYTE, 16>{30, 31, 32, 33, 54, 74, 94, 93, 92, 71, 50,
                                                       51, 52, 53, 73, 72}));
    EXPECT_EQ(KE::kIntro14ListB, (std::array<BYTE, 16>{94, 93, 92, 71, 50, 30, 31, 32, 33, 54, 74,
                                                       73, 72, 51, 52, 53}));
    for (const auto& step : KE::kSweep24) {
        for (BYTE light : step)
            EXPECT_TRUE(light < KE::kKeyLimit || light == KE::kNoLight);
    }
}

TEST(KeyboardPacing, ThresholdsBySpeedAndEffect) {
    struct Case {
        int effect;
        std::array<int, 5> bySpeed;
    };
    const Case cases[] = {
        {1, {8, 5, 3, 1, 0}},      {5, {8, 5, 3, 1, 0}},       {26, {8, 5, 3, 1, 0}},
        {27, {8, 5, 3, 1, 0}},     {13, {3, 3, 3, 3, 0}},      {15, {3, 3, 3, 3, 0}},
        {28, {0, 0, 0, 0, 0}},     {30, {0, 0, 0, 0, 0}},      {29, {2, 2, 2, 2, 2}},
        {0, {-1, -1, -1, -1, -1}}, {19, {-1, -1, -1, -1, -1}}, {31, {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        for (int speed = 0; speed < 5; ++speed)
            EXPECT_EQ(KE::FrameThreshold(c.effect, speed),
                      c.bySpeed[static_cast<std::size_t>(speed)])
                << c.effect << " speed " << speed;
    }
}

TEST_F(KeyboardEffectsTest, PassesStepAtTheThresholdOfCountedTicks) {
    struct Case {
        int effect;
        BYTE speed;
        int ticksPerStep;
    };
    // Effect 5 advances its phase by one a step.
    for (const Case c : {Case{5, 0, 8}, Case{5, 2, 3}, Case{5, 4, 0}}) {
        Start(Params(c.effect, 0, 1, c.speed));
        effects.RunPass(); // the first pass starts the count
        int steps = 0;
        for (int tick = 1; tick <= 24; ++tick) {
            now += 2;
            effects.RunPass();
            effects.RunPass(); // no tick passed: counts nothing more
            steps = effects.Phase();
        }
        // Speed 4 steps on every pass, the first one included.
        const int expected = c.ticksPerStep == 0 ? 49 : 24 / c.ticksPerStep;
        EXPECT_EQ(steps, expected) << "speed " << int{c.speed};
    }
}

TEST_F(KeyboardEffectsTest, StartSeedsTheEffectState) {
    // Effect 22: column 2 of the seven-row layout counts its key phases down.
    Start(Params(KE::kRipplePulse, 1));
    const std::pair<int, int> phases[] = {{0, 106}, {22, 71},  {43, 36},
                                          {64, 1},  {85, 159}, {107, 124}};
    for (auto [light, phase] : phases) {
        EXPECT_EQ(effects.KeyPhase(light), phase) << light;
    }
    EXPECT_EQ(effects.Hue(43), 14);

    // Effect 15: levels from the seed table, hues by column.
    Start(Params(KE::kRain, 1));
    EXPECT_EQ(effects.Level(120), 52); // column 0, row 1
    EXPECT_EQ(effects.Level(105), 162);
    EXPECT_EQ(effects.Level(54), KE::kSeeds15[13][2]);
    EXPECT_EQ(effects.Hue(54), 78);

    // Any other effect spreads the hues 33 apart and clears what the last one left.
    engine.SetLightLevel(10, 99);
    Start(Params(KE::kSparkle, 1));
    EXPECT_EQ(effects.Level(10), 0);
    EXPECT_EQ(effects.Hue(0), 33);
    EXPECT_EQ(effects.Hue(5), 198 % 192);

    // Effects 13 and 16 start a wave in a column of all four rows.
    Start(Params(KE::kBounce, 1));
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(effects.WaveBits(row, 9), 64);
    Start(Params(KE::kCrossWave, 1));
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(effects.WaveBits(row, 9), 0);
        EXPECT_EQ(effects.WaveBits(row, 1), 1);
    }
}

TEST_F(KeyboardEffectsTest, WaveRunsAcrossTheColumns) {
    // Colourful: column c shows hue phase + 1 + 7c; light 51 sits in column 10.
    Start(Params(KE::kWave, 1));
    effects.Step(KE::kWave);
    ASSERT_EQ(effects.Phase(), 1);
    EXPECT_EQ(engine.GetKeyColour(124),
              (LightColour{WheelColour(2).red, WheelColour(2).green, WheelColour(2).blue, kB}));
    EXPECT_EQ(Rgb(engine.GetKeyColour(51)), WheelColour(72));

    // One colour: the curve over 96 indexes, walking backwards with direction 0.
    Start(Params(KE::kWave, 0, 0));
    effects.Step(KE::kWave);
    ASSERT_EQ(effects.Phase(), 95);
    for (auto [light, column] : {std::pair{124, 0}, {51, 10}, {41, 22}}) {
        const int index = (95 + 1 + 7 * column) % 96;
        EXPECT_EQ(engine.GetKeyColour(light).brightness, kB * KE::kWaveCurve96[index] / 256);
        EXPECT_EQ(Rgb(engine.GetKeyColour(light)), kParamColour);
    }
}

TEST_F(KeyboardEffectsTest, ColumnBreathingColoursEachColumn) {
    Start(Params(KE::kColumnBreathing, 1));
    for (int i = 0; i < 10; ++i)
        effects.Step(KE::kColumnBreathing);
    const int brightness = kBreathingCurve[10] * kB / 256;
    for (auto [light, column] : {std::pair{0, 2}, {51, 10}, {118, 22}}) {
        EXPECT_EQ(engine.GetKeyColour(light),
                  (LightColour{WheelColour(7 * column).red, WheelColour(7 * column).green,
                               WheelColour(7 * column).blue, static_cast<BYTE>(brightness)}))
            << light;
    }
    // The phase turns back to 0 after 127.
    for (int i = 10; i < 128; ++i)
        effects.Step(KE::kColumnBreathing);
    EXPECT_EQ(effects.Phase(), 0);
}

TEST_F(KeyboardEffectsTest, RingsCountDownTheWheelFromTheMiddle) {
    Start(Params(KE::kRings, 1));
    effects.Step(KE::kRings);
    const std::pair<int, int> hues[] = {{51, 138}, {30, 126}, {62, 102}, {41, 6}, {118, 6}};
    for (auto [light, hue] : hues)
        EXPECT_EQ(
            engine.GetKeyColour(light),
            (LightColour{WheelColour(hue).red, WheelColour(hue).green, WheelColour(hue).blue, kB}))
            << light;

    Start(Params(KE::kRings, 0));
    effects.Step(KE::kRings);
    for (int light : {51, 41, 150})
        EXPECT_EQ(engine.GetKeyColour(light), (LightColour{200, 100, 50, kB})) << light;
}

TEST_F(KeyboardEffectsTest, PressInjectsAWaveThatSpreadsDiagonally) {
    Start(Params(KE::kRipple, 0));
    effects.KeyEvent(51, true); // column 10, row 2
    effects.KeyEvent(51, false);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(effects.WaveBits(row, 10), 4);

    effects.Step(KE::kRipple);
    EXPECT_EQ(effects.Level(51), 215); // lit, then one decay step
    EXPECT_EQ(engine.GetKeyColour(51).brightness, kB * 215 / 256);
    struct Bits {
        int row;
        int column;
        BYTE bits;
    };
    // A and D run towards column 0, B and C towards column 22; A and B move up.
    const Bits after[] = {{KE::kRowA, 9, 4},  {KE::kRowA, 10, 2}, {KE::kRowD, 9, 4},
                          {KE::kRowD, 10, 8}, {KE::kRowB, 11, 4}, {KE::kRowB, 10, 2},
                          {KE::kRowC, 11, 4}, {KE::kRowC, 10, 8}, {KE::kRowA, 11, 0}};
    for (const Bits& b : after)
        EXPECT_EQ(effects.WaveBits(b.row, b.column), b.bits) << b.row << "/" << b.column;

    effects.Step(KE::kRipple);
    for (int light : {50, 52, 30, 72})
        EXPECT_EQ(effects.Level(light), 215) << light;
    EXPECT_EQ(effects.Level(29), 0);               // column 9, row 1: not reached yet
    EXPECT_EQ(effects.Level(51), 215 - 40);        // the wave left it
    EXPECT_EQ(effects.WaveBits(KE::kRowB, 10), 1); // B takes only from B
    EXPECT_EQ(effects.WaveBits(KE::kRowA, 8), 4);
}

TEST_F(KeyboardEffectsTest, SideWavesMoveOneColumnWithoutChangingRows) {
    Start(Params(KE::kSideWave, 0));
    effects.KeyEvent(51, true);
    effects.Step(KE::kSideWave);
    EXPECT_EQ(effects.WaveBits(KE::kRowA, 10), 0);
    EXPECT_EQ(effects.WaveBits(KE::kRowC, 10), 0);
    EXPECT_EQ(effects.WaveBits(KE::kRowD, 9), 4);
    EXPECT_EQ(effects.WaveBits(KE::kRowB, 11), 4);
    EXPECT_EQ(effects.WaveBits(KE::kRowB, 10), 0);
    // At the edges the rows run out.
    effects.SetWaveBits(KE::kRowD, 0, 1);
    effects.SetWaveBits(KE::kRowB, 22, 1);
    effects.Step(KE::kSideWave);
    EXPECT_EQ(effects.WaveBits(KE::kRowD, 0), 0);
    EXPECT_EQ(effects.WaveBits(KE::kRowB, 22), 0);
}

TEST_F(KeyboardEffectsTest, SparklesLightTheirSnakePlaceOrNothing) {
    int empty = -1; // a pick whose snake place holds no light
    for (int p = 0; p < KE::kSparklePicks && empty < 0; ++p) {
        if (KE::kSnakeOrder[KE::kSparkleList[static_cast<std::size_t>(p)]] == KE::kNoLight)
            empty = p;
    }
    ASSERT_GE(empty, 0);
    Start(Params(KE::kSparkle, 0));
    effects.SetRandomFunction([empty] { return static_cast<unsigned>(empty); });
    effects.Step(KE::kSparkle);
    for (int light = 0; light < KE::kKeyLimit; ++light)
        EXPECT_EQ(effects.Level(light), 0) << light;

    effects.SetRandomFunction([] { return 0u; });
    effects.Step(KE::kSparkle);
    const int lit = KE::kSnakeOrder[KE::kSparkleList[0]];
    EXPECT_EQ(effects.Level(lit), 255 - 40);
    EXPECT_EQ(engine.GetKeyColour(lit), (LightColour{200, 100, 50, kB * 215 / 256}));
}

TEST_F(KeyboardEffectsTest, TrailRunsThroughItsPlacesBothWays) {
    struct Case {
        BYTE direction;
        BYTE startPhase;
        int litLight; // -1: nothing
        BYTE nextPhase;
    };
    const Case cases[] = {
        {1, 0, 0, 1}, {1, 66, -1, 67}, {1, 169, -1, 0},
        {0, 1, 1, 0}, {0, 0, 0, 170},  {0, 170, -1, 169},
    };
    for (const Case& c : cases) {
        Start(Params(KE::kTrail, 0, c.direction));
        // Walk the phase there, then clear the levels the walk left.
        for (int i = 0; i < 200 && effects.Phase() != c.startPhase; ++i)
            effects.Step(KE::kTrail);
        ASSERT_EQ(effects.Phase(), c.startPhase);
        for (int light = 0; light < KE::kLightCount; ++light)
            engine.SetLightLevel(light, 0);
        effects.Step(KE::kTrail);
        EXPECT_EQ(effects.Phase(), c.nextPhase) << int{c.startPhase};
        for (int light = 0; light < KE::kKeyLimit; ++light)
            EXPECT_EQ(effects.Level(light), light == c.litLight ? 254 - 40 : 0)
                << int{c.startPhase} << " light " << light;
    }
}

TEST_F(KeyboardEffectsTest, ReactiveKeyGlowsWhileHeldAndFadesAfterRelease) {
    effects.SetRandomFunction([] { return 250u; }); // hue 58
    Start(Params(KE::kReactive, 1));
    effects.KeyEvent(51, true);
    EXPECT_EQ(effects.GlowState(51), 1);
    effects.Step(KE::kReactive);
    effects.Step(KE::kReactive);
    EXPECT_EQ(effects.Level(51), 255);
    EXPECT_EQ(engine.GetKeyColour(51), (LightColour{WheelColour(58).red, WheelColour(58).green,
                                                    WheelColour(58).blue, kB * 255 / 256}));

    effects.KeyEvent(51, false);
    EXPECT_EQ(effects.GlowState(51), 2);
    effects.Step(KE::kReactive);
    effects.Step(KE::kReactive);
    EXPECT_EQ(effects.Level(51), 245);
    for (int i = 0; i < 60; ++i)
        effects.Step(KE::kReactive);
    EXPECT_EQ(effects.Level(51), 0);

    // Keys outside the matrix and other effects ignore presses.
    effects.KeyEvent(126, true);
    EXPECT_EQ(effects.GlowState(126), 0);
    Start(Params(KE::kWave, 1));
    effects.KeyEvent(52, true);
    EXPECT_EQ(effects.GlowState(52), 0);
}

TEST_F(KeyboardEffectsTest, SpreadReleaseSparesTheNeighboursOfAnotherHeldKey) {
    Start(Params(KE::kReactiveSpread, 0));
    effects.KeyEvent(51, true);
    const std::pair<int, int> raised[] = {{30, 150}, {72, 150}, {50, 150}, {52, 150},
                                          {29, 90},  {7, 90},   {92, 90},  {49, 60}};
    for (auto [light, level] : raised) {
        EXPECT_EQ(effects.Level(light), level) << light;
        EXPECT_EQ(effects.GlowState(light), 1) << light;
    }

    effects.KeyEvent(52, true);
    const int level31 = effects.Level(31);
    effects.KeyEvent(51, false);
    // 52's neighbours keep their level and glow, 51 among them.
    for (int light : {31, 73, 53, 51, 30, 52})
        EXPECT_EQ(effects.GlowState(light), 1) << light;
    EXPECT_EQ(effects.Level(31), level31);
    EXPECT_EQ(effects.Level(52), 255);
    // Neighbours of 51 alone fall.
    EXPECT_EQ(effects.Level(29), 0);
    EXPECT_EQ(effects.GlowState(29), 2);
    EXPECT_EQ(effects.Level(49), 0);

    // With nothing else held, the key and its direct neighbours fall too.
    effects.KeyEvent(52, false);
    EXPECT_EQ(effects.GlowState(52), 2);
    EXPECT_EQ(effects.Level(53), 60 + 150 - 15);
    EXPECT_EQ(effects.Level(51), 255 - 15);
}

TEST(KeyboardMusic, QuietnessOfABand) {
    // Values come from another program: negative ones are silence, past full is 500.
    const std::pair<std::int64_t, int> cases[] = {
        {0, 600},     {1000, 300},      {2000, 0},        {2001, 500},           {100000, 500},
        {-1000, 600}, {INT32_MIN, 600}, {INT32_MAX, 500}, {7LL * INT32_MAX, 500}};
    for (auto [band, quiet] : cases)
        EXPECT_EQ(KE::Quietness(band), quiet) << band;
}

TEST_F(KeyboardEffectsTest, ExtremeBandsLightWhatTheirQuietnessSays) {
    // The extremes of a 32-bit band light exactly what a plain band of the same
    // quietness lights, in every mode (and run clean under UBSan).
    const auto litAfter = [this](BYTE mode, std::int32_t band) {
        Music(mode);
        for (int step = 0; step < 3; ++step) {
            Bands(band);
            effects.Step(KE::kMusic);
        }
        std::set<int> lit;
        for (int light = 0; light < KE::kKeyLimit; ++light) {
            if (effects.Level(light) == 255)
                lit.insert(light);
        }
        return lit;
    };
    for (BYTE mode = 0; mode < KE::kMusicModes; ++mode) {
        EXPECT_EQ(litAfter(mode, INT32_MIN), litAfter(mode, 0)) << int{mode};
        // (Modes 5 and 6 take sums of up to seven bands ÷ 3.)
        EXPECT_EQ(litAfter(mode, INT32_MAX), litAfter(mode, 100000)) << int{mode};
    }
    // Silence and a band past full light no bar and no dot (row 7 and row 6 are
    // outside the six rows).
    for (BYTE mode : {0, 4}) {
        EXPECT_TRUE(litAfter(mode, INT32_MIN).empty()) << int{mode};
        EXPECT_TRUE(litAfter(mode, INT32_MAX).empty()) << int{mode};
    }
}

TEST_F(KeyboardEffectsTest, MusicBarsRiseFromTheBottomRow) {
    struct Case {
        std::int32_t band;
        int firstLitRow; // 6: none
    };
    for (const Case c : {Case{0, 6}, Case{1000, 4}, Case{3000, 6}, Case{2000, 1}}) {
        Music(0);
        Bands(c.band);
        effects.Step(KE::kMusic);
        for (int row = 0; row < KE::kRows; ++row) {
            const int light = KE::kKeyMatrix[10][static_cast<std::size_t>(row)];
            EXPECT_EQ(Lit(light), row >= c.firstLitRow) << c.band << " row " << row;
            if (row < c.firstLitRow) { // dark: the background at full brightness
                EXPECT_EQ(engine.GetKeyColour(light), (LightColour{1, 2, 3, kB}));
            }
        }
    }
    // The step took the bands: without new ones the bar falls, from the top down.
    effects.Step(KE::kMusic);
    EXPECT_EQ(effects.Level(30), 255 - 45);
    EXPECT_EQ(effects.Level(51), 255);
}

TEST_F(KeyboardEffectsTest, MusicModesLightTheirPictures) {
    // Mode 1: full bands grow both bars on every row as far as they reach.
    Music(1);
    Bands(2000);
    effects.Step(KE::kMusic);
    for (int column = 0; column < KE::kColumns; ++column) {
        const int light = KE::kKeyMatrix[static_cast<std::size_t>(column)][2];
        EXPECT_EQ(Lit(light), column >= 2 && column <= 19) << column;
    }

    // Mode 5: only the last group is loud, so only row 0 lights, columns 0-20.
    Music(5);
    std::array<std::int32_t, KE::kBandCount> bands{};
    for (int band = 17; band < 24; ++band)
        bands[static_cast<std::size_t>(band)] = 857;
    effects.SetMusicBands(bands);
    effects.Step(KE::kMusic);
    EXPECT_TRUE(Lit(15));   // column 18, row 0
    EXPECT_TRUE(Lit(0));    // column 2, row 0
    EXPECT_FALSE(Lit(124)); // column 0, row 5

    // Mode 3: the mean quietness sets how many rings light and how far the hue moves.
    Music(3);
    Bands(1000);
    effects.Step(KE::kMusic);
    EXPECT_EQ(effects.Phase(), 10);
    EXPECT_EQ(Rgb(engine.GetKeyColour(51)), WheelColour(19));
    EXPECT_EQ(Rgb(engine.GetKeyColour(1)), WheelColour(10 + 90));  // ring 9
    EXPECT_EQ(engine.GetKeyColour(0), (LightColour{1, 2, 3, kB})); // ring 10 stays dark
}

TEST_F(KeyboardEffectsTest, MusicDotsWaitForTheLastOneToFade) {
    Music(4);
    engine.SetLightLevel(20, 200); // column 3, row 5: the last dot still shows
    Bands(2000);
    effects.Step(KE::kMusic);
    EXPECT_EQ(effects.Level(23), 255); // column 3, row 1
    EXPECT_EQ(effects.Level(24), 255); // column 4, row 1
    EXPECT_EQ(effects.Level(45), 0);   // only the dot's row

    Bands(2000);
    effects.Step(KE::kMusic);
    EXPECT_EQ(effects.Level(23), 210); // the flag is still set: no new dot, it fades
    EXPECT_EQ(effects.Level(24), 255); // column 4's row 5 is dark: a new dot
}

TEST_F(KeyboardEffectsTest, LoudBandsBuildUpToABeatRipple) {
    Music(2);
    const std::pair<std::int32_t, int> arrivals[] = {{2000, 25}, {1000, 38}, {2000, 63}, {0, 63}};
    for (auto [band, sum] : arrivals) {
        Bands(band);
        EXPECT_EQ(effects.BeatAccumulator(), sum) << band;
    }
    EXPECT_EQ(effects.WaveBits(KE::kRowA, 10), 0);
    Bands(2000);
    EXPECT_EQ(effects.BeatAccumulator(), 0);
    EXPECT_EQ(effects.WaveBits(KE::kRowA, 10), 4);
    effects.Step(KE::kMusic);
    EXPECT_TRUE(Lit(51));
}

TEST_F(KeyboardEffectsTest, AudioColourFillsEveryLight) {
    Start(Params(KE::kAudioColour, 0));
    effects.SetColourSyncValues({10, -20, 300, INT32_MIN, INT32_MAX, 9});
    effects.Step(KE::kAudioColour);
    for (int light : {0, 51, 169})
        EXPECT_EQ(engine.GetKeyColour(light), (LightColour{10, 0, 255, kB})) << light;
}

TEST_F(KeyboardEffectsTest, SweepHuesPastTheWheelShowItFromItsStart) {
    Start(Params(KE::kSweep, 1));
    // A light no sweep row lights.
    const auto swept = [](int light) {
        return std::any_of(KE::kSweep24.begin(), KE::kSweep24.end(), [light](const auto& row) {
            return std::find(row.begin(), row.end(), light) != row.end();
        });
    };
    int light = 0;
    while (swept(light))
        ++light;
    ASSERT_LT(light, KE::kLightCount);
    effects.SetHue(light, 247);
    effects.Step(KE::kSweep);
    EXPECT_EQ(effects.Hue(light), 250);
    EXPECT_EQ(Rgb(engine.GetKeyColour(light)), WheelColour(58));
    effects.Step(KE::kSweep);
    effects.Step(KE::kSweep);
    EXPECT_EQ(effects.Hue(light), 255) << "the hue stops at 255";
    EXPECT_EQ(Rgb(engine.GetKeyColour(light)), WheelColour(63));
}

TEST_F(KeyboardEffectsTest, FrameIsTheLastWholePass) {
    Start(Params(KE::kAudioColour, 0));
    effects.SetColourSyncValues({10, 20, 30, 0, 0, 0});
    effects.RunPass();
    const std::vector<LightColour> frame = effects.Frame();
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(KE::kLightCount));
    EXPECT_EQ(frame[51], (LightColour{10, 20, 30, kB}));
    // A step under way (here: a colour written between passes) is not shown half done.
    effects.SetColourSyncValues({90, 90, 90, 0, 0, 0});
    effects.Step(KE::kAudioColour);
    EXPECT_EQ(effects.Frame()[51], (LightColour{10, 20, 30, kB}));
    now += 2;
    effects.RunPass();
    EXPECT_EQ(effects.Frame()[51], (LightColour{90, 90, 90, kB}));
}

TEST_F(KeyboardEffectsTest, OnlyHostDrivenEffectsRunUnseen) {
    for (const auto& [mode, unseen] : {std::pair{1, false},
                                       {20, false},
                                       {28, false},
                                       {KE::kMusic, true},
                                       {KE::kAudioColour, true}}) {
        Start(Params(mode, 0));
        EXPECT_EQ(effects.RunsUnseen(), unseen) << mode;
    }
}

TEST_F(KeyboardEffectsTest, CustomStepsShowInTurnAndNoneMeansOff) {
    Start(Params(19, 0));
    engine.SetKeyColour(5, {9, 9, 9, 9});
    effects.RunPass();
    EXPECT_EQ(engine.GetKeyColour(5), LightColour{});

    LedEffectStep step;
    step.mode = 1; // static
    step.brightness = 4;
    step.speed = 4;
    step.red = 7;
    step.time = 100;
    effects.Custom().SetEffectSteps({step});
    for (int i = 0; i < 3; ++i) {
        now += 2;
        effects.RunPass();
    }
    EXPECT_EQ(engine.GetKeyColour(5), (LightColour{7, 0, 0, 255}));
}

TEST_F(KeyboardEffectsTest, CustomStepsKeepTheKeyboardsPaceAndBlinkSpeed) {
    engine.SetTickFunction([this] { return now; });
    Start(Params(0, 0, 1, 0)); // the lighting setting's speed 0: 1600 ms blinks
    LedEffectStep spectrum;
    spectrum.mode = 5;
    spectrum.brightness = 4;
    spectrum.speed = 1;
    spectrum.direction = 1;
    spectrum.time = 100000;
    effects.Custom().SetEffectSteps({spectrum});
    effects.RunPass(); // starts the count
    for (int tick = 0; tick < 10; ++tick) {
        now += 2;
        effects.RunPass();
    }
    EXPECT_EQ(engine.Phase(), 2); // one hue every 5 counted ticks at speed 1

    LedEffectStep blink = spectrum;
    blink.mode = 2;
    blink.speed = 4; // would blink every 200 ms
    blink.red = 90;
    effects.Custom().SetEffectSteps({blink});
    engine.SetKeyColour(7, {1, 1, 1, 1});
    now = 1500;
    effects.RunPass();
    EXPECT_EQ(engine.GetKeyColour(7), LightColour{});
    now = 1700;
    effects.RunPass();
    EXPECT_EQ(engine.GetKeyColour(7), (LightColour{90, 0, 0, 255}));
}

TEST_F(KeyboardEffectsTest, OverlayIsDrawnOverTheEffectOnEveryPass) {
    Start(Params(KE::kAudioColour, 0));
    effects.SetColourSyncValues({10, 20, 30, 0, 0, 0});
    std::vector<LedSettingRecord> list(4);
    list[3].mode = 1; // static
    list[3].brightness = 4;
    list[3].green = 200;
    list[3].present = 1;
    list[1].mode = 4; // off
    list[1].present = 1;
    list[0].mode = 1; // a null entry: static with its zeroed bytes
    effects.Overlay().SetSettings(list, now);
    effects.RunPass();
    EXPECT_EQ(engine.GetKeyColour(3), (LightColour{0, 200, 0, 255}));
    EXPECT_EQ(engine.GetKeyColour(1), LightColour{});
    EXPECT_EQ(engine.GetKeyColour(0), LightColour{});
    EXPECT_EQ(engine.GetKeyColour(4), (LightColour{10, 20, 30, kB}));

    // Over a running wave the static light keeps its colour, pass after pass.
    Start(Params(KE::kWave, 1));
    for (int pass = 0; pass < 20; ++pass) {
        now += 2;
        effects.RunPass();
        ASSERT_EQ(engine.GetKeyColour(3), (LightColour{0, 200, 0, 255})) << pass;
        ASSERT_EQ(effects.Frame()[3], (LightColour{0, 200, 0, 255})) << pass;
    }
    EXPECT_NE(engine.GetKeyColour(4), (LightColour{10, 20, 30, kB}));
}

} // namespace
