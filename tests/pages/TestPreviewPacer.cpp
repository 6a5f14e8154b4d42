// The preview's pace against a driven clock: how many frames each step draws at each
// threshold and timer pace, what is not made up for, and when it rests.

#include "pages/PreviewPacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class CountingFrames : public IPreviewFrames {
public:
    explicit CountingFrames(int threshold, bool unseen = false)
        : m_threshold(threshold), m_unseen(unseen) {}
    int FrameThreshold() const override { return m_threshold; }
    void DrawFrame() override { ++frames; }
    void StepCustom(DWORD now, bool tickCounted) override {
        customTimes.push_back(now);
        EXPECT_TRUE(tickCounted);
    }
    void EveryPass(DWORD, int counted) override { passes += counted; }
    bool RunsUnseen() const override { return m_unseen; }

    int frames = 0;
    int passes = 0;
    std::vector<DWORD> customTimes;

private:
    int m_threshold;
    bool m_unseen;
};

class PacerRig {
public:
    explicit PacerRig(IPreviewFrames& frames) : pacer(channel, engine, frames) {
        engine.SetLightCount(1);
        channel.SetOpen(true);
        pacer.SetTickFunction([this] { return now; });
    }
    // The frame timer firing every stepMs for totalMs.
    void Run(DWORD stepMs, DWORD totalMs) {
        for (DWORD t = stepMs; t <= totalMs; t += stepMs) {
            now += stepMs;
            pacer.Advance();
        }
    }
    DWORD now = 1000;
    LightEffectEngine engine;
    tivrel::CommandChannel channel;
    PreviewPacer pacer;
};

} // namespace

// The effect keeps its pace whatever the timer's: a second of effect is the same
// number of frames at 33 ms (window active), 100 ms (inactive) and 10 ms (stream).
TEST(PreviewPacer, FramesFollowTheThresholdAtAnyTimerPace) {
    // One frame every threshold × 2 ms; threshold 0: one every millisecond.
    for (const int threshold : {0, 1, 3, 8, 16}) {
        for (const DWORD stepMs : {10u, 33u, 100u}) {
            CountingFrames frames(threshold);
            PacerRig rig(frames);
            rig.pacer.Start();
            rig.Run(stepMs, 990);
            // 990 ms in whole steps; no step's left-over part of a tick is lost.
            const int ms = static_cast<int>(990 / stepMs * stepMs);
            const int expected =
                threshold == 0 ? ms : ms / static_cast<int>(PreviewPacer::kMsPerTick) / threshold;
            EXPECT_NEAR(frames.frames, expected, 1)
                << "threshold " << threshold << " step " << stepMs;
            EXPECT_EQ(frames.passes, ms / static_cast<int>(PreviewPacer::kMsPerTick));
        }
    }
}

TEST(PreviewPacer, CustomSteppingCountsEveryTickAtItsOwnTime) {
    CountingFrames frames(-1);
    PacerRig rig(frames);
    rig.pacer.Start();
    rig.Run(33, 33);
    ASSERT_EQ(frames.customTimes.size(), 16u);
    EXPECT_EQ(frames.customTimes.front(), 1002u);
    EXPECT_EQ(frames.customTimes.back(), 1032u);
    rig.Run(33, 33); // the millisecond left over counts now
    EXPECT_EQ(frames.customTimes.size(), 33u);
    EXPECT_EQ(frames.frames, 0);
}

// A gap longer than the catch-up (the timer rested while hidden) is not made up for,
// nor is time while the channel is closed, the preview paused or nobody looks.
TEST(PreviewPacer, TimeAtRestIsNotMadeUpFor) {
    struct Case {
        const char* what;
        std::function<void(PacerRig&)> rest;
        std::function<void(PacerRig&)> resume;
    };
    const Case cases[] = {
        {"long gap", [](PacerRig& r) { r.now += 5000; }, [](PacerRig&) {}},
        {"channel closed",
         [](PacerRig& r) {
             r.channel.SetOpen(false);
             r.Run(33, 3000);
         },
         [](PacerRig& r) { r.channel.SetOpen(true); }},
        {"preview paused",
         [](PacerRig& r) {
             r.channel.SetPreviewPaused(true);
             r.Run(33, 3000);
         },
         [](PacerRig& r) { r.channel.SetPreviewPaused(false); }},
        {"picture hidden",
         [](PacerRig& r) {
             r.engine.SetPictureShown(false);
             r.Run(33, 3000);
         },
         [](PacerRig& r) { r.engine.SetPictureShown(true); }},
        {"preview off",
         [](PacerRig& r) {
             r.engine.SetLightPreview(false);
             r.Run(33, 3000);
         },
         [](PacerRig& r) { r.engine.SetLightPreview(true); }},
    };
    for (const Case& c : cases) {
        CountingFrames frames(1);
        PacerRig rig(frames);
        rig.pacer.Start();
        c.rest(rig);
        EXPECT_EQ(frames.frames, 0) << c.what;
        c.resume(rig);
        rig.pacer.Advance(); // the first step after the rest starts the count
        rig.Run(33, 33);
        EXPECT_EQ(frames.frames, 16) << c.what;
    }
}

TEST(PreviewPacer, FramesThatFeedTheDeviceRunUnseenAndAStoppedPacerDrawsNothing) {
    for (const bool unseen : {false, true}) {
        CountingFrames frames(1, unseen);
        PacerRig rig(frames);
        rig.engine.SetPictureShown(false);
        rig.pacer.Start();
        rig.Run(10, 100);
        EXPECT_EQ(frames.frames, unseen ? 50 : 0) << unseen;
    }
    CountingFrames frames(1);
    PacerRig rig(frames);
    rig.Run(33, 330);
    EXPECT_FALSE(rig.pacer.IsRunning());
    rig.pacer.Start();
    rig.Run(33, 33);
    rig.pacer.Stop();
    rig.Run(33, 330);
    EXPECT_EQ(frames.frames, 16);
}
