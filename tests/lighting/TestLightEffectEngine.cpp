// The built-in lighting effects: tables, phase stepping, colour advance, brightness
// scaling, blinking on an injected clock, decay and the device frame.

#include "lighting/LightEffectEngine.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lighttables;

namespace {

LightParams Params(BYTE direction, BYTE brightness, BYTE colourful = 1) {
    LightParams p;
    p.direction = direction;
    p.brightness = brightness;
    p.colourful = colourful;
    p.red = 10;
    p.green = 20;
    p.blue = 30;
    return p;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.SetLightCount(3);
        engine.SetTickFunction([this] { return now; });
    }
    LightEffectEngine engine;
    DWORD now = 0;
};

} // namespace

TEST(LightTablesTest, WheelCurveAndLevels) {
    EXPECT_EQ(kColourWheel[0], (LightRgb{255, 1, 0}));
    EXPECT_EQ(kColourWheel[31], (LightRgb{255, 255, 0}));
    EXPECT_EQ(kColourWheel[32], (LightRgb{248, 255, 0}));
    EXPECT_EQ(kColourWheel[64], (LightRgb{0, 255, 1}));
    EXPECT_EQ(kColourWheel[128], (LightRgb{1, 0, 255}));
    EXPECT_EQ(kColourWheel[191], (LightRgb{255, 0, 0}));
    EXPECT_EQ(kColourWheel[192], kColourWheel[0]);
    EXPECT_EQ(kBreathingCurve[0], 0);
    EXPECT_EQ(kBreathingCurve[63], 255);
    EXPECT_EQ(kBreathingCurve[64], 255);
    EXPECT_EQ(kBreathingCurve[127], 0);
    EXPECT_EQ(kBreathingCurve[11], 12);
    EXPECT_EQ(BrightnessOfLevel(0), 0);
    EXPECT_EQ(BrightnessOfLevel(4), 255);
    EXPECT_EQ(BrightnessOfLevel(9), 255);
    EXPECT_EQ(kFourColours[0], (LightRgb{0, 255, 180}));
    EXPECT_EQ(kBlinkHalfPeriods[0] * kBlinkUnitMs, 1600u);
}

TEST(LightTablesTest, PhaseStep) {
    struct Case {
        BYTE direction, limit, phase, step, expected;
    };
    const Case cases[] = {
        {1, 128, 0, 1, 1},   {1, 128, 127, 1, 0}, {1, 192, 190, 4, 0}, {0, 128, 5, 1, 4},
        {0, 128, 0, 1, 127}, {0, 192, 1, 2, 190}, {0, 96, 200, 1, 95}, {1, 96, 200, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightEffectEngine::PhaseStep(c.direction, c.limit, c.phase, c.step), c.expected)
            << int(c.direction) << " " << int(c.limit) << " " << int(c.phase);
}

TEST_F(EngineTest, BreathingUpRunsZeroTo127AndAdvancesTheColourEvery128Steps) {
    engine.SetLightParams(Params(1, 4));
    std::vector<int> phases;
    std::vector<int> colourChanges;
    BYTE colour = engine.ColourIndex();
    for (int step = 1; step <= 300; ++step) {
        EXPECT_EQ(engine.EffectBreathing(), 3);
        phases.push_back(engine.Phase());
        if (engine.ColourIndex() != colour) {
            colourChanges.push_back(step);
            colour = engine.ColourIndex();
        }
    }
    EXPECT_EQ(phases[0], 1);
    EXPECT_EQ(phases[126], 127);
    EXPECT_EQ(phases[127], 0);
    EXPECT_EQ(phases[128], 1);
    EXPECT_EQ(colourChanges, (std::vector<int>{128, 256}));
    EXPECT_EQ(engine.ColourIndex(), 32);
    // Level 4 scales the curve by 255/256; the colour is the wheel's.
    const LightColour r = engine.GetKeyColour(2);
    EXPECT_EQ(r.brightness, kBreathingCurve[engine.Phase()] * 255 / 256);
    EXPECT_EQ((LightRgb{r.red, r.green, r.blue}), kColourWheel[32]);
}

TEST_F(EngineTest, BreathingDownRuns127ToZeroThen127) {
    engine.SetLightParams(Params(0, 4));
    std::vector<int> phases;
    for (int step = 0; step < 130; ++step) {
        engine.EffectBreathing();
        phases.push_back(engine.Phase());
    }
    EXPECT_EQ(phases[0], 127);
    EXPECT_EQ(phases[1], 126);
    EXPECT_EQ(phases[127], 0);
    EXPECT_EQ(phases[128], 127);
    EXPECT_EQ(engine.ColourIndex(), 16); // advanced once, when the phase reached 0
}

TEST_F(EngineTest, ColourIndexWrapsAfter192AndFourColoursAfter3) {
    engine.SetLightParams(Params(1, 4));
    for (int step = 0; step < 128 * 13; ++step)
        engine.EffectBreathing();
    EXPECT_EQ(engine.ColourIndex(), 0); // 16 x 12 = 192 stays, the next is 0
    for (int step = 0; step < 128 * 4; ++step)
        engine.EffectBreathingFourColours();
    EXPECT_EQ(engine.ColourIndex(), 0);
    const LightColour r = engine.GetKeyColour(0);
    EXPECT_EQ((LightRgb{r.red, r.green, r.blue}), kFourColours[0]);
}

TEST_F(EngineTest, BrightnessLevelZeroIsBlackForEveryEffect) {
    engine.SetLightParams(Params(1, 0));
    using Effect = int (LightEffectEngine::*)();
    const Effect effects[] = {
        &LightEffectEngine::EffectBreathing, &LightEffectEngine::EffectBreathingFourColours,
        &LightEffectEngine::EffectStatic,    &LightEffectEngine::EffectSpectrum,
        &LightEffectEngine::EffectBlink,     &LightEffectEngine::EffectBlinkFourColours,
        &LightEffectEngine::EffectOff};
    for (const Effect effect : effects) {
        for (int step = 0; step < 70; ++step) {
            now += 250;
            (engine.*effect)();
            EXPECT_EQ(engine.BuildFrame(), std::vector<BYTE>(9, 0));
        }
    }
}

TEST_F(EngineTest, StaticAndSpectrumUseTheLevelTable) {
    engine.SetLightParams(Params(1, 2, 0));
    engine.EffectStatic();
    EXPECT_EQ(engine.GetKeyColour(1), (LightColour{10, 20, 30, 135}));
    engine.SetPhase(190);
    engine.EffectSpectrum();
    EXPECT_EQ(engine.Phase(), 191);
    const LightColour r = engine.GetKeyColour(0);
    EXPECT_EQ((LightRgb{r.red, r.green, r.blue}), kColourWheel[191]);
    EXPECT_EQ(r.brightness, 135);
}

TEST_F(EngineTest, BlinkTogglesAfterItsHalfPeriod) {
    LightParams p = Params(1, 4, 0);
    p.speed = 2; // 800 ms
    engine.SetLightParams(p);
    now = 1000;
    engine.EffectBlink();
    EXPECT_EQ(engine.BlinkState(), 1);
    EXPECT_EQ(engine.GetKeyColour(0), (LightColour{10, 20, 30, 255}));
    now += 799;
    engine.EffectBlink();
    EXPECT_EQ(engine.BlinkState(), 1);
    now += 1;
    engine.EffectBlink();
    EXPECT_EQ(engine.BlinkState(), 0);
    EXPECT_EQ(engine.GetKeyColour(0), LightColour{});
    EXPECT_EQ(engine.ColourIndex(), 32);
}

TEST_F(EngineTest, DecayFollowsItsScheduleAndNeverWraps) {
    struct Case {
        int schedule;
        BYTE level, expected;
    };
    const Case cases[] = {
        {0, 200, 160}, {0, 100, 70},   {0, 40, 25},   {0, 20, 12}, {0, 5, 4},
        {0, 0, 0},     {29, 200, 155}, {29, 100, 65}, {29, 20, 0}, {29, 33, 0},
        {29, 10, 9},   {7, 40, 30},    {7, 17, 9},
    };
    for (const Case& c : cases) {
        engine.SetLightLevel(4, c.level);
        engine.DecayLightLevel(4, c.schedule);
        EXPECT_EQ(engine.LightLevel(4), c.expected) << c.schedule << " " << int(c.level);
    }
}

TEST_F(EngineTest, WaveMarksAndRotates) {
    engine.SetWaveEntry(0, 1);
    engine.SetWaveEntry(22, 1);
    engine.MarkActiveLights();
    EXPECT_EQ(engine.LightLevel(0), 255);
    EXPECT_EQ(engine.LightLevel(1), 0);
    engine.RotateWave(true);
    EXPECT_EQ(engine.WaveEntry(0), 1);
    EXPECT_EQ(engine.WaveEntry(1), 1);
    EXPECT_EQ(engine.WaveEntry(22), 0);
    engine.RotateWave(false);
    engine.RotateWave(false);
    EXPECT_EQ(engine.WaveEntry(0), 0);
    EXPECT_EQ(engine.WaveEntry(21), 1);
    EXPECT_EQ(engine.WaveEntry(22), 1);
    engine.ClearEffectState();
    EXPECT_EQ(engine.WaveEntry(0), 0);
    EXPECT_EQ(engine.LightLevel(0), 0);
}

TEST_F(EngineTest, FrameScalesEachColourByItsBrightness) {
    engine.SetKeyColour(0, {200, 100, 255, 128});
    engine.SetKeyColour(7, {1, 1, 1, 1}); // out of range: ignored
    EXPECT_EQ(engine.BuildFrame(), (std::vector<BYTE>{100, 50, 127, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(engine.BuildFrame(true), std::vector<BYTE>(9, 0));
    engine.SetHostLightingControl(false);
    EXPECT_TRUE(engine.BuildFrame().empty());
}
