// The mouse pad's preview: frame pacing, its wave and sweeps, and the per-light
// overlay drawn over every effect.

#include "lighting/MousePreviewEffects.h"
#include "lighting/PadPreviewEffects.h"

#include <gtest/gtest.h>

#include <array>

using namespace lighttables;

namespace {

LightParams Params(BYTE mode, BYTE direction, BYTE colourful) {
    LightParams p;
    p.mode = mode;
    p.brightness = 4;
    p.speed = 2;
    p.direction = direction;
    p.colourful = colourful;
    p.red = 200;
    p.green = 100;
    p.blue = 50;
    return p;
}

class PadPreviewTest : public ::testing::Test {
protected:
    void SetUp() override { engine.SetLightCount(PadPreviewEffects::kLightCount); }
    LightEffectEngine engine;
    std::recursive_mutex lightListLock;
    PadPreviewEffects effects{engine, lightListLock};
};

TEST_F(PadPreviewTest, FramesArePacedBySpeedAndCustomIsStepped) {
    const int thresholds[] = {8, 6, 4, 2, 1};
    for (int speed = 0; speed < 5; ++speed) {
        for (int effect : {0, 1, 2, 3, 4, 6, 7, 8}) {
            EXPECT_EQ(PadPreviewEffects::FrameThreshold(effect, speed), thresholds[speed]);
        }
    }
    for (int effect : {5, 9, 30, -1}) {
        EXPECT_EQ(PadPreviewEffects::FrameThreshold(effect, 2), -1) << effect;
    }
}

TEST_F(PadPreviewTest, SingleColourWaveAtPhase95StartsAtBreathingIndex0) {
    // Direction 0 steps the phase from 0 back to 95.
    engine.SetPhase(0);
    effects.Wave(Params(0, 0, 0));
    ASSERT_EQ(engine.Phase(), 95);
    for (int light : {0, 1, 14}) {
        const int index = (7 * light) % MousePreviewEffects::kWaveCurveSize;
        const LightColour c = engine.GetKeyColour(light);
        EXPECT_EQ(c.brightness, 255 * MousePreviewEffects::kWaveCurve[index] / 256) << light;
        EXPECT_EQ(c.red, 200);
    }
}

TEST_F(PadPreviewTest, MulticolourWaveSpreadsTheWheelSevenHuesALight) {
    engine.SetPhase(10);
    effects.Wave(Params(0, 1, 1));
    ASSERT_EQ(engine.Phase(), 11);
    for (int light : {0, 5, 14}) {
        const LightRgb wheel = WheelColour((12 + 7 * light) % kWheelSize);
        const LightColour c = engine.GetKeyColour(light);
        EXPECT_EQ((LightRgb{c.red, c.green, c.blue}), wheel) << light;
        EXPECT_EQ(c.brightness, 255);
    }
}

TEST_F(PadPreviewTest, ColumnSweepLightsBothLightsOfAPair) {
    const LightParams p = Params(7, 1, 1);
    for (int frame = 0; frame < 12; ++frame) {
        effects.ColumnSweep(p);
        for (const auto& [first, second] : PadPreviewEffects::kColumns) {
            EXPECT_EQ(engine.GetKeyColour(first), engine.GetKeyColour(second)) << frame;
        }
    }
    // The sweep moved: some column is lit, not every one.
    int lit = 0;
    for (int c = 0; c < PadPreviewEffects::kColumnCount; ++c)
        lit += engine.LightLevel(c) != 0 ? 1 : 0;
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, PadPreviewEffects::kColumnCount);
}

TEST_F(PadPreviewTest, RingSweepDrawsEveryLightOnItsOwnLevel) {
    const LightParams p = Params(6, 1, 0);
    for (int frame = 0; frame < 20; ++frame)
        effects.RingSweep(p);
    for (int i = 0; i < PadPreviewEffects::kLightCount; ++i) {
        const LightColour c = engine.GetKeyColour(i);
        EXPECT_EQ(c.brightness, 255 * engine.LightLevel(i) / 256) << i;
        EXPECT_EQ(c.red, 200) << i;
    }
}

LedSettingRecord Entry(BYTE mode, bool present, BYTE multicolour = 0) {
    LedSettingRecord e;
    e.mode = mode;
    e.brightness = 4;
    e.speed = 0;
    e.colourful = multicolour;
    e.red = 10;
    e.green = 20;
    e.blue = 30;
    e.present = present ? 1 : 0;
    return e;
}

TEST_F(PadPreviewTest, PerLightPassDrawsEachEntrysMode) {
    const LightColour before{1, 2, 3, 4};
    const struct {
        const char* what;
        LedSettingRecord entry;
        int passes;
        LightColour expected;
    } cases[] = {
        // Breathing: level 4 after one pass at speed 0.
        {"breathing", Entry(0, true), 1, {10, 20, 30, BYTE(kBreathingCurve[4] * 255 / 256)}},
        {"breathing, null entry", Entry(0, false), 1, before},
        {"static", Entry(1, true), 1, {10, 20, 30, 255}},
        // The blink clock starts at time 0: the first pass at 2000 ms turns it on.
        {"blink on", Entry(2, true), 1, {10, 20, 30, 255}},
        {"blink off again", Entry(2, true), 2, {0, 0, 0, 0}},
        // Colour cycle at speed 0: eight passes move the hue by one.
        {"colour cycle",
         Entry(3, true),
         8,
         {WheelColour(1).red, WheelColour(1).green, WheelColour(1).blue, 255}},
        {"colour cycle, null entry", Entry(3, false), 8, before},
        {"off", Entry(4, true), 1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        engine.SetKeyColour(0, before);
        effects.Overlay().SetSettings({c.entry}, 0);
        DWORD now = 2000;
        for (int i = 0; i < c.passes; ++i, now += 2000)
            effects.Overlay().Pass(engine, now);
        EXPECT_EQ(engine.GetKeyColour(0), c.expected) << c.what;
        EXPECT_EQ(engine.GetKeyColour(1), LightColour{}) << "no entry, no drawing: " << c.what;
    }
}

TEST_F(PadPreviewTest, PerLightBreathingMovesTheHueAfterEachBreath) {
    effects.Overlay().SetSettings({Entry(0, true, 1)}, 0);
    // Speed 0 adds 4 a pass: the 32nd pass reaches 128 and starts the next breath.
    for (int i = 0; i < 32; ++i)
        effects.Overlay().Pass(engine, 0);
    EXPECT_EQ(effects.Overlay().StateOf(0).level, 0);
    EXPECT_EQ(effects.Overlay().StateOf(0).hue, 1);
    const LightColour c = engine.GetKeyColour(0);
    EXPECT_EQ((LightRgb{c.red, c.green, c.blue}), WheelColour(0)) << "the colour is taken first";
}

} // namespace

// The headset lays the pad's wave over its 13 lights its own way.
class HeadsetPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.SetLightCount(13);
        effects.SetShape({13, 16, false, 3, 0, 10});
    }
    LightEffectEngine engine;
    std::recursive_mutex lightListLock;
    PadPreviewEffects effects{engine, lightListLock};
};

TEST_F(HeadsetPreviewTest, MulticolourWaveStepsSixteenEntriesALightFromPhasePlusOne) {
    const struct {
        int steppedPhase;
        std::array<int, 4> entries;
    } cases[] = {{190, {191, 15, 31, 47}}, {191, {0, 16, 32, 48}}}; // entry 192 repeats 0
    for (const auto& c : cases) {
        engine.SetPhase(static_cast<BYTE>(c.steppedPhase + 1)); // direction 0 steps back
        effects.Wave(Params(0, 0, 1));
        ASSERT_EQ(engine.Phase(), c.steppedPhase);
        for (int light = 0; light < 4; ++light) {
            const LightRgb rgb = WheelColour(c.entries[static_cast<std::size_t>(light)]);
            const LightColour shown = engine.GetKeyColour(light);
            EXPECT_EQ(shown.red, rgb.red) << c.steppedPhase << " light " << light;
            EXPECT_EQ(shown.green, rgb.green) << c.steppedPhase << " light " << light;
            EXPECT_EQ(shown.blue, rgb.blue) << c.steppedPhase << " light " << light;
        }
    }
}

TEST_F(HeadsetPreviewTest, SingleColourWaveStepsThreeAndSpacesTenCurveEntries) {
    engine.SetPhase(3);
    effects.Wave(Params(0, 0, 0));
    ASSERT_EQ(engine.Phase(), 0);
    for (int light : {0, 1, 12}) {
        const int index = (10 * light) % MousePreviewEffects::kWaveCurveSize;
        EXPECT_EQ(engine.GetKeyColour(light).brightness,
                  255 * MousePreviewEffects::kWaveCurve[index] / 256)
            << light;
    }
}
