// The preview thread's pace against a driven clock: how many frames each pass
// draws at each threshold, and when it rests.

#include "pages/PreviewThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Counts frames and records the count when the chosen pass is reached.
class CountingFrames : public IPreviewFrames {
public:
    explicit CountingFrames(int threshold, bool unseen = false)
        : m_threshold(threshold), m_unseen(unseen) {}
    int FrameThreshold() const override { return m_threshold; }
    void DrawFrame() override { ++m_frames; }
    void StepCustom(DWORD, bool) override {}
    void EveryPass(DWORD, int) override {
        if (++m_passes == kPasses)
            m_framesAtLastPass = m_frames.load();
    }
    bool RunsUnseen() const override { return m_unseen; }

    static constexpr int kPasses = 24;
    int Passes() const { return m_passes.load(); }
    int FramesAtLastPass() const { return m_framesAtLastPass.load(); }
    int Frames() const { return m_frames.load(); }

private:
    int m_threshold;
    bool m_unseen;
    std::atomic<int> m_frames{0};
    std::atomic<int> m_passes{0};
    std::atomic<int> m_framesAtLastPass{-1};
};

// Every pass reads the clock once and finds 16 ms gone: 8 counted ticks.
class PaceRig {
public:
    explicit PaceRig(IPreviewFrames& frames) : preview(channel, engine, frames) {
        engine.SetLightCount(1);
        channel.SetOpen(true);
        preview.SetTickFunction([this] { return static_cast<DWORD>(1000 + 16 * m_reads++); });
    }
    LightEffectEngine engine;
    tivrel::CommandChannel channel;
    PreviewThread preview;

private:
    std::atomic<int> m_reads{0};
};

bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// How often the threads of this process named name were switched in: their
// wake-ups. -1 when there is no such thread.
long WakeUps(const char* name) {
    long total = -1;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string threadName;
        if (!std::getline(comm, threadName) || threadName != name)
            continue;
        std::ifstream status(task.path() / "status");
        total = std::max(total, 0L);
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

} // namespace

TEST(PreviewThreadPace, FramesPerCountedTickFollowTheThreshold) {
    struct Case {
        int threshold;
        int frames; // over kPasses passes of 8 counted ticks
    };
    // Threshold 0 steps on every 1 ms pass; a remainder of ticks carries over.
    const Case cases[] = {{0, 16 * 24}, {1, 8 * 24}, {3, 8 * 24 / 3}, {8, 24}, {5, 8 * 24 / 5}};
    for (const Case& c : cases) {
        CountingFrames frames(c.threshold);
        PaceRig rig(frames);
        ASSERT_TRUE(rig.preview.Start());
        ASSERT_TRUE(WaitFor([&] { return frames.Passes() >= CountingFrames::kPasses; }));
        EXPECT_EQ(rig.preview.Stop(), ThreadWaitResult::Exited);
        EXPECT_NEAR(frames.FramesAtLastPass(), c.frames, 1) << "threshold " << c.threshold;
    }
}

TEST(PreviewThreadPace, RestsUnseenUnlessTheFramesFeedTheDevice) {
    for (bool unseen : {false, true}) {
        CountingFrames frames(1, unseen);
        PaceRig rig(frames);
        rig.engine.SetPictureShown(false);
        ASSERT_TRUE(rig.preview.Start());
        if (unseen) {
            EXPECT_TRUE(WaitFor([&] { return frames.Frames() > 0; }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(frames.Frames(), 0);
        }
        EXPECT_EQ(rig.preview.Stop(), ThreadWaitResult::Exited);
    }
}

// At rest the thread sleeps (no pass at all) until the picture is shown again, and
// then it goes on at once rather than after its longest rest.
TEST(PreviewThreadPace, ARestingPreviewSleepsUntilThePictureIsShown) {
    CountingFrames frames(1);
    PaceRig rig(frames);
    rig.engine.SetPictureShown(false);
    ASSERT_TRUE(rig.preview.Start());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = WakeUps("tivrel-light");
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(WakeUps("tivrel-light") - before, 2); // was four a second
    EXPECT_EQ(frames.Passes(), 0);
    const auto shown = std::chrono::steady_clock::now();
    rig.engine.SetPictureShown(true);
    ASSERT_TRUE(WaitFor([&] { return frames.Frames() > 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - shown, std::chrono::seconds(2));
    rig.engine.SetPictureShown(false);
    EXPECT_EQ(rig.preview.Stop(), ThreadWaitResult::Exited);
}
