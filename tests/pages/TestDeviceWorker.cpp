// The page's device worker: order, replacement of waiting writes, cancelling and an
// orderly stop while an exchange is blocked on a silent device.

#include "pages/DeviceWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Holds the worker in its first operation until released.
class Gate {
public:
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void WaitEntered() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void Open() {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

struct Log {
    std::mutex mutex;
    std::vector<std::string> lines;
    void Add(std::string line) {
        const std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
};

TEST(DeviceWorker, RunsInOrderAndANewerWriteTakesTheWaitingOnesPlace) {
    DeviceWorker worker;
    Gate gate;
    Log log;
    worker.Post([&](const auto&) { gate.Wait(); });
    gate.WaitEntered();
    struct Case {
        const char* name;
        const char* key;
    };
    // A drag's steps and the key table behind them: one block write, at its first place.
    const Case cases[] = {{"block 1", "block"}, {"keys", "keys"},     {"block 2", "block"},
                          {"read", ""},         {"block 3", "block"}, {"read", ""}};
    for (const Case& c : cases)
        worker.Post([&log, name = std::string(c.name)](const auto&) { log.Add(name); }, c.key);
    EXPECT_EQ(worker.WaitingCount(), 4u);
    gate.Open();
    ASSERT_TRUE(worker.WaitIdle(5000));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"block 3", "keys", "read", "read"}));
}

// Steps that come faster than their settling time: only the last one runs, and what
// was queued behind it keeps its place.
TEST(DeviceWorker, SettlingStepsEndInOneOperation) {
    DeviceWorker worker;
    Log log;
    for (int step = 1; step <= 20; ++step)
        worker.Post([&log, step](const auto&) { log.Add("step " + std::to_string(step)); },
                    "block", 60000);
    worker.Post([&log](const auto&) { log.Add("read"); });
    worker.Post([&log](const auto&) { log.Add("last step"); }, "block", 0);
    ASSERT_TRUE(worker.WaitIdle(5000));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"last step", "read"}));
}

TEST(DeviceWorker, CancelDropsOnlyWhatHasNotStarted) {
    DeviceWorker worker;
    Gate gate;
    std::atomic<int> ran{0};
    worker.Post([&](const auto&) {
        gate.Wait();
        ++ran;
    });
    gate.WaitEntered();
    for (int i = 0; i < 5; ++i)
        worker.Post([&](const auto&) { ran += 10; });
    worker.CancelWaiting();
    gate.Open();
    ASSERT_TRUE(worker.WaitIdle(5000));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(worker.Post([&](const auto&) { ++ran; }));
    ASSERT_TRUE(worker.WaitIdle(5000));
    EXPECT_EQ(ran.load(), 2);
}

TEST(DeviceWorker, StopEndsABlockedExchangeThroughItsAbortAndRefusesNewWork) {
    // The exchange waits for a reply that never comes; only the abort (the channel's
    // shutdown) or the stop event ends it.
    std::mutex mutex;
    std::condition_variable changed;
    bool aborted = false;
    auto abort = [&] {
        const std::lock_guard lock(mutex);
        aborted = true;
        changed.notify_all();
    };
    auto worker = std::make_unique<DeviceWorker>(abort);
    Gate entered;
    std::atomic<bool> laterRan{false};
    auto kept = std::make_shared<int>(7);
    std::weak_ptr<int> watch = kept;
    worker->Post([&](const tivrel::StopEvent&) {
        entered.Open();
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return aborted; });
    });
    worker->Post([&laterRan, kept = std::move(kept)](const auto&) { laterRan = true; });
    entered.Wait();
    worker->Stop();
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(laterRan.load());
    EXPECT_TRUE(watch.expired()); // the dropped operation released what it held
    EXPECT_FALSE(worker->Post([](const auto&) {}));
    worker.reset(); // a second stop is harmless
}

TEST(DeviceWorker, AnOperationSeesTheStopEvent) {
    DeviceWorker worker;
    std::atomic<bool> sawStop{false};
    Gate entered;
    worker.Post([&](const tivrel::StopEvent& stop) {
        entered.Open();
        sawStop = stop.wait(5000);
    });
    entered.Wait();
    worker.Stop();
    EXPECT_TRUE(sawStop.load());
}

} // namespace
