// The mouse's exchanges on the page's device worker: the calling thread only posts
// and applies results; newer writes of the block replace waiting ones; results that
// come back after an unplug change nothing; a refused write is sent again.

#include "MouseSimFixture.h"

#include "device/CommandProtocol.h"
#include "pages/DeviceWorker.h"

#include <gtest/gtest.h>

namespace mousetest {
namespace {

using tivrel::CMD_WRITE_DATA;

class MouseDeviceWork : public MouseSimFixture {
protected:
    void SetUp() override {
        MouseSimFixture::SetUp();
        logic->AttachWorker(&worker, &poster);
    }
    void TearDown() override {
        worker.Stop();
        MouseSimFixture::TearDown();
    }

    // Until nothing waits, runs or is left to apply.
    bool Settle() {
        for (int round = 0; round < 100; ++round) {
            if (!worker.WaitIdle(10000))
                return false;
            poster.Drain();
            if (worker.Idle() && poster.Pending() == 0)
                return true;
        }
        return false;
    }

    int BlockWritesAtZero() {
        int n = 0;
        for (const LogLine& l : Log())
            n += l.Command() == CMD_WRITE_DATA && l.Address() == 0 ? 1 : 0;
        return n;
    }

    DeviceWorker worker{[this] { channel.Shutdown(); }};
};

TEST_F(MouseDeviceWork, ReadsRunOnTheWorkerAndApplyOnTheCallersThread) {
    Connect(false);
    ASSERT_EQ(sim.command("fault mouse latency 100"), "ok");
    logic->ReadDeviceState();
    // The call came back before the mouse answered; nothing is taken yet.
    EXPECT_FALSE(logic->Protocol().Ready());
    EXPECT_FALSE(logic->Protocol().HasKeyTable());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(logic->Protocol().Ready());
    EXPECT_TRUE(logic->Protocol().HasKeyTable());
    EXPECT_EQ(view.dpiRanges, 1);
    EXPECT_GE(view.refreshPanels, 2); // controls off for the read, on after it
    EXPECT_FALSE(view.offThread);
}

// Fifty steps of a drag while the mouse is slow: the block goes a few times, twice
// each, and the mouse ends on the last value.
TEST_F(MouseDeviceWork, ADragSendsItsLastValueNotEveryStep) {
    Connect(false);
    logic->ReadDeviceState();
    ASSERT_TRUE(Settle());
    ClearLog();
    ASSERT_EQ(sim.command("fault mouse latency 20"), "ok");
    for (int step = 0; step < 50; ++step) {
        std::vector<DpiStage> stages = profile.GetDpiStages();
        stages[0].dpiX = stages[0].dpiY = static_cast<WORD>(800 + 100 * step);
        profile.SetDpiStages(stages);
        logic->Protocol().SaveAndSendPerformance();
    }
    ASSERT_TRUE(Settle());
    const int writes = BlockWritesAtZero();
    EXPECT_GE(writes, 2);
    EXPECT_LE(writes, 8);
    EXPECT_EQ(writes % 2, 0);
    const std::vector<BYTE> stage0 = SimBytes("read mouse 16 2");
    EXPECT_EQ(stage0[0] | stage0[1] << 8, 800 + 100 * 49);
    EXPECT_EQ(view.statusLine, "status_ready");
}

// An unplug while a read is on its way, before or after the mouse answered: the
// profile file stays byte for byte as it was.
TEST_F(MouseDeviceWork, AReadThatEndsAfterAnUnplugChangesNothing) {
    Connect(false);
    logic->ReadDeviceState();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(sim.command("write mouse 12 04"), "ok"); // another active stage
    const QByteArray before = ReadProfileBytes();
    ASSERT_FALSE(before.isEmpty());

    for (const bool answered : {true, false}) {
        if (!channel.IsOpen()) {
            ASSERT_TRUE(channel.CableInterface().Open(FindPath(false, 4), true, true, true, false));
            channel.SetOpen(true);
        }
        ClearLog();
        if (!answered) {
            ASSERT_EQ(sim.command("fault mouse latency 300"), "ok");
        }
        logic->RereadPerformance();
        if (answered) {
            ASSERT_TRUE(worker.WaitIdle(10000)); // the answer waits to be applied
        }
        channel.SetOpen(false);
        channel.CableInterface().Close();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(ReadProfileBytes(), before) << answered;
        EXPECT_EQ(CountCommand(CMD_WRITE_DATA), 0) << answered;
        ASSERT_EQ(sim.command("fault mouse clear"), "ok");
    }
}

// A refused write is told, and the next status read that gets through sends the
// profile again.
TEST_F(MouseDeviceWork, ARefusedWriteGoesAgainAfterTheNextGoodExchange) {
    Connect(false);
    logic->ReadDeviceState();
    ASSERT_TRUE(Settle());
    SystemStagesRecord system = profile.GetSystemStages();
    system.SetCableRateIndex(1);
    profile.SetSystemStages(system);
    ASSERT_EQ(sim.command("fault mouse ff 1 6"), "ok");
    EXPECT_EQ(logic->Protocol().SaveAndSendPerformance(), 1); // queued
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view.statusLine, "status_mouse_write_failed");
    EXPECT_TRUE(logic->Protocol().OutOfStep());
    EXPECT_NE(SimBytes("read mouse 11 1"), std::vector<BYTE>{1});

    ASSERT_EQ(sim.command("fault mouse clear"), "ok");
    ASSERT_EQ(logic->PollStatus(false), 1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(logic->Protocol().OutOfStep());
    EXPECT_EQ(SimBytes("read mouse 11 1"), std::vector<BYTE>{1});
    EXPECT_EQ(view.statusLine, "status_mouse_brought_in_line");
}

// Stopping the worker while a write waits on a slow mouse ends the exchange by
// closing the channel; what waited never runs.
TEST_F(MouseDeviceWork, StoppingEndsTheRunningExchangeAndDropsTheRest) {
    Connect(false);
    logic->ReadDeviceState();
    ASSERT_TRUE(Settle());
    ClearLog();
    ASSERT_EQ(sim.command("fault mouse noreply 1 1000000"), "ok");
    logic->Protocol().SaveAndSendPerformance();
    logic->Protocol().WriteFireKeyImage();
    logic->PollStatus(false);
    worker.Stop();
    EXPECT_TRUE(worker.Idle());
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_FALSE(worker.Post([](const tivrel::StopEvent&) {}));
    poster.Drain();
    // At most the start of the exchange that was under way; what waited never ran.
    EXPECT_EQ(CountCommand(tivrel::CMD_WRITE_FIRE_KEYS), 0);
    EXPECT_EQ(CountCommand(tivrel::CMD_READ_STATUS), 0);
    EXPECT_EQ(CountCommand(tivrel::CMD_READ_INFO), 0);
}

} // namespace
} // namespace mousetest
