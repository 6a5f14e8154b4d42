// The mouse's lighting preview: effect rows and thresholds, its own wave, sweep and
// reactive frames, custom effect stepping and the preview pacer.

#include "device/CommandChannel.h"
#include "lighting/MousePreviewEffects.h"
#include "pages/PreviewPacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace lighttables;
using Frame = MousePreviewEffects::Frame;

namespace {

LightParams Params(BYTE mode, BYTE direction, BYTE colourful) {
    LightParams p;
    p.mode = mode;
    p.brightness = 4;
    p.speed = 4;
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

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override { engine.SetLightCount(MousePreviewEffects::kLightCount); }
    LightEffectEngine engine;
    MousePreviewEffects effects{engine};
};

} // namespace

TEST(PreviewRowsTest, EffectsMapToFramesAndThresholds) {
    struct Case {
        int effect;
        int row;
        Frame frame;
    };
    const Case cases[] = {
        {0, 0, Frame::Wave},       {1, 1, Frame::Spectrum},      {2, 2, Frame::Breathing},
        {3, 3, Frame::Static},     {4, 4, Frame::Blink},         {5, 5, Frame::Sweep},
        {6, 6, Frame::Reactive},   {7, 2, Frame::BreathingFour}, {8, 4, Frame::BlinkFour},
        {9, -1, Frame::Custom},    {10, 10, Frame::Off},         {11, -1, Frame::Custom},
        {0x77, -1, Frame::Custom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MousePreviewEffects::RowOf(c.effect).thresholdRow, c.row) << c.effect;
        EXPECT_EQ(MousePreviewEffects::RowOf(c.effect).frame, c.frame) << c.effect;
    }
    EXPECT_EQ(MousePreviewEffects::FrameThreshold(0, 0), 8);
    EXPECT_EQ(MousePreviewEffects::FrameThreshold(0, 4), 1);
    EXPECT_EQ(MousePreviewEffects::FrameThreshold(5, 0), 16);
    EXPECT_EQ(MousePreviewEffects::FrameThreshold(5, 4), 2);
    EXPECT_EQ(MousePreviewEffects::FrameThreshold(2, 9), 1);
    EXPECT_EQ(MousePreviewEffects::kWaveCurve[0], 22);
    EXPECT_EQ(MousePreviewEffects::kWaveCurve[47], 255);
    EXPECT_EQ(MousePreviewEffects::kWaveCurve[95], 22);
}

TEST_F(PreviewTest, WaveSpreadsHuesOverTheColumns) {
    effects.FrameWave(Params(0, 1, 1));
    EXPECT_EQ(effects.Phase(), 1);
    EXPECT_EQ(engine.GetKeyColour(5),
              (LightColour{kColourWheel[2].red, kColourWheel[2].green, kColourWheel[2].blue, 255}));
    EXPECT_EQ(Rgb(engine.GetKeyColour(8)), kColourWheel[2]);
    EXPECT_EQ(Rgb(engine.GetKeyColour(4)), kColourWheel[9]);
    EXPECT_EQ(Rgb(engine.GetKeyColour(10)), kColourWheel[44]);
    effects.FrameWave(Params(0, 0, 1));
    EXPECT_EQ(effects.Phase(), 0);

    // Single colour: the 96-value curve, column c at phase + 1 + 7c.
    effects.FrameWave(Params(0, 1, 0));
    EXPECT_EQ(engine.GetKeyColour(5),
              (LightColour{200, 100, 50,
                           static_cast<BYTE>(255 * MousePreviewEffects::kWaveCurve[2] / 256)}));
    EXPECT_EQ(engine.GetKeyColour(14).brightness, 255 * MousePreviewEffects::kWaveCurve[44] / 256);
}

TEST_F(PreviewTest, SweepLightsOneColumnAndLetsItDecay) {
    effects.FrameSweep(Params(5, 1, 0));
    EXPECT_EQ(engine.GetKeyColour(5), (LightColour{200, 100, 50, 255 * 215 / 256}));
    EXPECT_EQ(engine.GetKeyColour(4).brightness, 0);
    effects.FrameSweep(Params(5, 1, 0));
    EXPECT_EQ(engine.GetKeyColour(4).brightness, 255 * 215 / 256); // the light moved on
    EXPECT_EQ(engine.GetKeyColour(5).brightness, 255 * 175 / 256);
}

TEST_F(PreviewTest, ReactiveLightsRiseFallAndRest) {
    effects.ReactiveStart(5); // not the reactive effect: nothing
    EXPECT_EQ(effects.StateOf(0).phaseState, 0);
    effects.ReactiveStart(MousePreviewEffects::kReactiveEffect);
    EXPECT_EQ(effects.StateOf(3).phaseState, 1);
    EXPECT_LT(effects.StateOf(3).hue, kWheelSize);
    effects.FrameReactive(Params(6, 0, 0));
    EXPECT_EQ(effects.StateOf(3).phaseState, 2);
    EXPECT_EQ(engine.GetKeyColour(3).brightness, 255 * 255 / 256);
    effects.FrameReactive(Params(6, 0, 0));
    EXPECT_EQ(effects.StateOf(3).level, 240);
    for (int i = 0; i < 16; ++i)
        effects.FrameReactive(Params(6, 0, 0));
    EXPECT_EQ(effects.StateOf(3).level, 0);
    EXPECT_EQ(effects.StateOf(3).phaseState, 0);
}

TEST_F(PreviewTest, CustomEffectStepsInTurnAndIsDarkWithoutSteps) {
    engine.EffectStatic(Params(3, 0, 0));
    effects.StepCustom(0, true);
    EXPECT_EQ(engine.GetKeyColour(0), LightColour{});

    LedEffectStep red;
    red.mode = 1;
    red.brightness = 4;
    red.speed = 4;
    red.red = 255;
    red.time = 100;
    LedEffectStep green = red;
    green.red = 0;
    green.green = 255;
    effects.SetEffectSteps({red, green});
    effects.StepCustom(1000, true);
    EXPECT_EQ(engine.GetKeyColour(0), (LightColour{255, 0, 0, 255}));
    effects.StepCustom(1099, true);
    EXPECT_EQ(effects.CurrentStep(), 0);
    effects.StepCustom(1100, true);
    EXPECT_EQ(effects.CurrentStep(), 1);
    EXPECT_EQ(engine.GetKeyColour(7), (LightColour{0, 255, 0, 255}));
    effects.StepCustom(1200, true);
    EXPECT_EQ(effects.CurrentStep(), 0); // after the last, the first
}

// Driven by the frame timer: nothing while the channel is closed, the effect's
// colours once it is open.
TEST_F(PreviewTest, PacerDrawsWhileOpen) {
    tivrel::CommandChannel channel;
    engine.SetLightParams(Params(3, 0, 0)); // static
    PreviewPacer preview(channel, engine, effects);
    DWORD now = 1000;
    preview.SetTickFunction([&now] { return now; });
    preview.Start();
    now += 33;
    preview.Advance();
    EXPECT_EQ(engine.GetKeyColour(0), LightColour{}); // channel closed: idle
    channel.SetOpen(true);
    for (int i = 0; i < 2; ++i) {
        now += 33;
        preview.Advance();
    }
    EXPECT_EQ(engine.GetKeyColour(0), (LightColour{200, 100, 50, 255}));
    preview.Stop();
    EXPECT_FALSE(preview.IsRunning());
}
