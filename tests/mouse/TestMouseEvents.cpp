// The mouse's event codes, its event readers and the preview thread: what each code
// asks for, that the work reaches the user-interface thread, and that every thread
// ends through its stop event and aborted read.

#include "MouseSimFixture.h"

#include "mouse/MouseEventCodes.h"
#include "pages/QtUiPoster.h"

#include <QCoreApplication>
#include <QObject>

#include <QElapsedTimer>

using namespace mousetest;

namespace {

struct CodeCase {
    DeviceKind kind;
    WORD code;
    unsigned actions; // 0: no row
    int profileIndex;
};

const CodeCase kCodeCases[] = {
    {DEVICE_KIND_MOUSE, 0x0401, kEventScheduleReread, -1},
    {DEVICE_KIND_MOUSE, 0x0402, kEventScheduleReread, -1},
    {DEVICE_KIND_MOUSE, 0x0403, kEventReactiveStart, -1},
    {DEVICE_KIND_MOUSE, 0x0405, kEventProfile, 5},
    {DEVICE_KIND_MOUSE, 0x0481, kEventScheduleReread, -1},
    {DEVICE_KIND_MOUSE, 0x0482, kEventScheduleReread | kEventProfile, 2},
    {DEVICE_KIND_MOUSE, 0x0500, kEventProfile, -1},
    {DEVICE_KIND_MOUSE, 0x0400, 0, -1},
    {DEVICE_KIND_MOUSE, 0x00CD, 0, -1},
    {DEVICE_KIND_MOUSE_RECEIVER, 0x0401, kEventScheduleReread, -1},
    {DEVICE_KIND_MOUSE_RECEIVER, 0x0481, kEventScheduleReread, -1},
    {DEVICE_KIND_MOUSE_RECEIVER, 0x0403, kEventProfile, 3},
    {DEVICE_KIND_MOUSE_RECEIVER, 0x0482, kEventProfile, 2},
    {DEVICE_KIND_MOUSE_RECEIVER, 0x0000, 0, -1},
    {DEVICE_KIND_MOUSE_PAD, 0x0401, 0, -1},
};

} // namespace

TEST(MouseEventCodesTest, EachCodeMapsToItsActions) {
    for (const CodeCase& c : kCodeCases) {
        const MouseEventRule* rule = FindMouseEventRule(c.kind, c.code);
        EXPECT_EQ(rule ? rule->actions : 0u, c.actions) << c.kind << " " << std::hex << c.code;
        if (c.actions & kEventProfile) {
            EXPECT_EQ(ProfileIndexOfEvent(c.code), c.profileIndex) << std::hex << c.code;
        }
    }
}

class MouseEvents : public MouseSimFixture {
protected:
    // Command channel and event reader on one path, the profile loaded, and the
    // current profile file changed so that a factory reload is visible.
    void Attach(bool receiver) {
        Connect(receiver);
        const QString eventPath = FindPath(receiver, 3);
        ASSERT_FALSE(eventPath.isEmpty());
        const DeviceKind kind = receiver ? DEVICE_KIND_MOUSE_RECEIVER : DEVICE_KIND_MOUSE;
        ASSERT_TRUE(logic->OpenEventInterface(kind, eventPath));
        EXPECT_TRUE(eventChannel.IsOpen());
        logic->ReloadProfile();
        LightInfo light = profile.GetLightInfo();
        light.red = 0x99;
        profile.SetLightInfo(light);
        ASSERT_TRUE(profile.Save());
        ASSERT_NE(CurrentSection(), Factory());
    }

    // As text, so that numbers compare by value whatever their JSON type.
    QByteArray CurrentSection() {
        return JsonToBytes(ReadJsonFile(profile.GetProfilePath())["Device"][0]);
    }
    static QByteArray Factory() {
        return JsonToBytes(JsonFromBytes(JsonToBytes(FactorySection())));
    }

    void Send(const std::string& path, const std::string& code) {
        ASSERT_EQ(sim.command("event mouse " + path + " " + code), "ok");
    }

    void ShowEffect(BYTE effect) {
        LightParams p = engine.GetLightParams();
        p.mode = effect;
        engine.SetLightParams(p);
    }
};

TEST_F(MouseEvents, CableProfileCodeReloadsTheFactoryProfileOnTheUiThread) {
    Attach(false);
    Send("cable", "0x0405");
    ASSERT_TRUE(poster.RunUntil([&] { return logic->Protocol().ProfileIndex() == 5; }));
    EXPECT_EQ(CurrentSection(), Factory());
    EXPECT_EQ(view.rereads, 0);
    EXPECT_EQ(view.refreshPanels, 1);
    EXPECT_FALSE(view.offThread);
}

TEST_F(MouseEvents, CableResetCodeSchedulesTheRereadAndReloadsProfileTwo) {
    Attach(false);
    Send("cable", "0x0482");
    ASSERT_TRUE(poster.RunUntil([&] { return view.rereads == 1; }));
    EXPECT_EQ(logic->Protocol().ProfileIndex(), 2);
    EXPECT_EQ(CurrentSection(), Factory());
    EXPECT_FALSE(view.offThread);
}

TEST_F(MouseEvents, CableButtonCodeStartsTheReactivePreview) {
    Attach(false);
    ShowEffect(MousePreviewEffects::kReactiveEffect);
    Send("cable", "0x0403");
    ASSERT_TRUE(
        poster.RunUntil([&] { return logic->PreviewEffects().StateOf(0).phaseState == 1; }));
    EXPECT_EQ(logic->PreviewEffects().StateOf(14).level, 255);
    EXPECT_NE(CurrentSection(), Factory());
}

TEST_F(MouseEvents, ReceiverButtonCodeIsAResetNotTheReactiveStart) {
    Attach(true);
    ShowEffect(MousePreviewEffects::kReactiveEffect);
    Send("receiver", "0x0403");
    ASSERT_TRUE(poster.RunUntil([&] { return logic->Protocol().ProfileIndex() == 3; }));
    EXPECT_EQ(CurrentSection(), Factory());
    EXPECT_EQ(logic->PreviewEffects().StateOf(0).phaseState, 0);
    EXPECT_EQ(view.rereads, 0);

    Send("receiver", "0x0481");
    ASSERT_TRUE(poster.RunUntil([&] { return view.rereads == 1; }));
    EXPECT_FALSE(view.offThread);
}

TEST_F(MouseEvents, ProfileCodesAreIgnoredWhileTheCommandChannelIsClosed) {
    Attach(false);
    channel.SetOpen(false);
    Send("cable", "0x0482");
    ASSERT_TRUE(poster.RunUntil([&] { return view.rereads == 1; }));
    EXPECT_EQ(logic->Protocol().ProfileIndex(), 0);
    EXPECT_NE(CurrentSection(), Factory());
}

TEST_F(MouseEvents, TasksPostedBeforeTheLogicIsDestroyedDoNothing) {
    Attach(false);
    Send("cable", "0x0401");
    // Wait until the reader has posted, then destroy the logic before the UI runs it.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000 && poster.Pending() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(poster.Pending(), 1u);
    logic.reset();
    poster.Drain();
    EXPECT_EQ(view.rereads, 0);
}

TEST_F(MouseEvents, QuietMouseThreadsEndThroughStopEventsAndAbortedReads) {
    Attach(false);
    ASSERT_EQ(sim.command("plug mouse receiver"), "ok");
    ASSERT_TRUE(logic->OpenEventInterface(DEVICE_KIND_MOUSE_RECEIVER, FindPath(true, 3)));
    logic->StartPreview();
    // Let the readers block in their reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(logic->EventReader(DEVICE_KIND_MOUSE)->IsRunning());
    ASSERT_TRUE(logic->EventReader(DEVICE_KIND_MOUSE_RECEIVER)->IsRunning());
    ASSERT_TRUE(logic->Preview().IsRunning());

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(logic->CloseEventInterface(DEVICE_KIND_MOUSE), ThreadWaitResult::Exited);
    EXPECT_EQ(logic->CloseEventInterface(DEVICE_KIND_MOUSE_RECEIVER), ThreadWaitResult::Exited);
    logic->StopPreview();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(eventChannel.IsOpen());
    EXPECT_FALSE(logic->EventReader(DEVICE_KIND_MOUSE)->IsOpen());
    EXPECT_FALSE(logic->Preview().IsRunning());

    // Reopening starts a fresh reader that still delivers.
    ASSERT_TRUE(logic->OpenEventInterface(DEVICE_KIND_MOUSE, FindPath(false, 3)));
    Send("cable", "0x0401");
    ASSERT_TRUE(poster.RunUntil([&] { return view.rereads == 1; }));
}

TEST(WorkerThreadTest, StopBeforeTheWorkerRunsIsNotLost) {
    for (int i = 0; i < 20; ++i) {
        WorkerThread worker;
        ASSERT_TRUE(worker.Start([](const StopEvent& stop) {
            while (!stop.wait(50)) {
            }
        }));
        EXPECT_FALSE(worker.Start([](const StopEvent&) {}));
        EXPECT_EQ(StopThreadAndWait(worker, 500), ThreadWaitResult::Exited);
    }
}

TEST(WorkerThreadTest, AWorkerThatMissesItsStopIsJoinedNotKilled) {
    WorkerThread worker;
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    ASSERT_TRUE(worker.Start([&](const StopEvent&) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished = true;
    }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        release = true;
    });
    EXPECT_EQ(StopThreadAndWait(worker, 20), ThreadWaitResult::TimedOut);
    EXPECT_TRUE(finished.load()); // it ran to its end
    releaser.join();
}

TEST(QtUiPosterTest, TasksRunOnTheContextThreadAndDieWithIt) {
    QObject context;
    QtUiPoster poster(&context);
    std::thread::id ranOn;
    std::thread worker([&] { poster.Post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    bool ran = false;
    auto* doomed = new QObject;
    QtUiPoster late(doomed);
    late.Post([&] { ran = true; });
    delete doomed;
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}
