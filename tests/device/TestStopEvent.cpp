// The stop event that workers wait on and the cancellable synchronous reply.

#include "device/StopEvent.h"
#include "device/SyncReply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <poll.h>
#include <thread>

namespace tivrel {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: these only show that a wait ends because of the event, not its timeout.
constexpr auto kPrompt = 2s;

bool readable(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    return ::poll(&pfd, 1, 0) == 1 && (pfd.revents & POLLIN);
}

TEST(StopEvent, StaysSetUntilResetAndShowsOnItsDescriptor) {
    StopEvent event;
    ASSERT_GE(event.fd(), 0);
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(event.wait(0));
    EXPECT_FALSE(readable(event.fd()));

    event.set();
    event.set(); // setting twice is one set
    EXPECT_TRUE(event.isSet());
    EXPECT_TRUE(event.wait(0));
    EXPECT_TRUE(event.wait(INFINITE)); // manual reset: every wait sees it
    EXPECT_TRUE(readable(event.fd()));

    event.reset();
    EXPECT_FALSE(event.isSet());
    EXPECT_FALSE(readable(event.fd()));
    const auto before = Clock::now();
    EXPECT_FALSE(event.wait(30));
    EXPECT_GE(Clock::now() - before, 25ms);
}

TEST(StopEvent, SetFromAnotherThreadEndsAnEndlessWait) {
    StopEvent event;
    std::thread setter([&] {
        std::this_thread::sleep_for(20ms);
        event.set();
    });
    const auto before = Clock::now();
    EXPECT_TRUE(event.wait(INFINITE));
    EXPECT_LT(Clock::now() - before, kPrompt);
    setter.join();
}

TEST(SyncReply, HandsOverTheResultOfTheHandlingThread) {
    StopEvent stop;
    auto reply = std::make_shared<SyncReply>();
    std::thread handler([reply] {
        std::this_thread::sleep_for(20ms);
        reply->complete(42);
        reply->complete(7); // only the first result counts
    });
    EXPECT_EQ(reply->wait(stop), 42);
    EXPECT_FALSE(reply->abandoned());
    handler.join();
}

TEST(SyncReply, StopEndsTheWaitAndAbandonsTheReply) {
    StopEvent stop;
    SyncReply reply;
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.set();
    });
    const auto before = Clock::now();
    EXPECT_EQ(reply.wait(stop), std::nullopt);
    EXPECT_LT(Clock::now() - before, kPrompt);
    EXPECT_TRUE(reply.abandoned());
    stopper.join();
}

TEST(SyncReply, AResultAlreadyThereWinsOverStop) {
    StopEvent stop;
    stop.set();
    SyncReply reply;
    reply.complete(5);
    EXPECT_EQ(reply.wait(stop), 5);
    EXPECT_FALSE(reply.abandoned());
}

} // namespace
} // namespace tivrel
