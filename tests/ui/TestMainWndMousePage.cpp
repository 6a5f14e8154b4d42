// The mouse page inside the real main window against the simulated mouse: the
// window's routing reaches the performance controls and the profile list, and
// what the user does ends up in the profile file and in the mouse.

#include "MouseWndFixture.h"

#include "device/CommandProtocol.h"
#include "mouse/MousePage.h"
#include "profile/JsonFile.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/ProfileCommands.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CSliderUI.h"

#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace mainwndtest {
namespace {

using tivrel::CMD_WRITE_DATA;
using tivrel::CMD_WRITE_KEYS;
using tivrel::CMD_WRITE_MACROS;
constexpr BYTE kWriteData = CMD_WRITE_DATA;
constexpr BYTE kWriteKeys = CMD_WRITE_KEYS;
constexpr BYTE kWriteMacros = CMD_WRITE_MACROS;

class MainWndMousePage : public MouseWndFixture {
protected:
    int BlockWrites() {
        int writes = 0;
        for (const auto& [command, address] : Requests())
            writes += command == kWriteData && address == 0 ? 1 : 0;
        return writes;
    }
    int FileStageDpi(int stage) {
        return ReadJsonFile(mouse->GetProfilePath())["Device"][0]["DPIStages"]["StageDPIs"][stage]
                                                    ["StageDPIX"]
                                                        .asInt();
    }
};

TEST_F(MainWndMousePage, DpiSliderDragStoresAndSendsTheRoundedValue) {
    OpenWithMouse();
    UiTestDriver ui(Pm());
    ASSERT_TRUE(ui.Click(QStringLiteral("system_Op_tab")));
    ASSERT_TRUE(ui.DragSlider(QStringLiteral("DPI_slider_2"), 1650));
    EXPECT_EQ(ui.FindAs<CSliderUI>(QStringLiteral("DPI_slider_2"))->GetValue(), 1800);
    EXPECT_EQ(FileStageDpi(2), 1800);
    EXPECT_EQ(DeviceStageDpi(2), 1800);
    EXPECT_GE(BlockWrites(), 2);
    EXPECT_EQ(BlockWrites() % 2, 0); // each change is sent twice
    // The README's picture of the mouse page comes from here.
    if (const QString shots = qEnvironmentVariable("TIVREL_SCREENSHOT_DIR"); !shots.isEmpty())
        window->GetHWND()->grab().save(shots + QStringLiteral("/mouse-page.png"), "PNG");

    ClearLog();
    ui.FindAs<CEditUI>(QStringLiteral("DPI_edit_2"))->SetText(QString());
    ASSERT_TRUE(ui.TypeText(QStringLiteral("DPI_edit_2"), QStringLiteral("650")));
    ASSERT_TRUE(ui.FocusOut(QStringLiteral("DPI_edit_2")));
    EXPECT_EQ(FileStageDpi(2), 800);
    EXPECT_EQ(DeviceStageDpi(2), 800);
    EXPECT_EQ(BlockWrites(), 2);
}

TEST_F(MainWndMousePage, ChoosingAProfileWritesPerformanceMacrosAndKeysInOrder) {
    OpenWithMouse();
    CDeviceProfileUI* panel = ProfileCommands::FindPanel(mouse);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->AddProfile());
    panel->SelectProfile(0, false);
    auto* combo = Pm()->FindControlAs<CComboUI>(QStringLiteral("device_profile_combo"));
    ASSERT_NE(combo, nullptr);
    ClearLog();
    // The list choice starts the window's 400 ms timer; the switch follows.
    ASSERT_TRUE(combo->SelectItem(1, false, true));
    ASSERT_TRUE(
        WaitFor([this, panel] { return mouse->CurrentProfileId() == panel->SelectedId(); }, 2000));
    ASSERT_TRUE(WaitFor([this] {
        for (const auto& [command, address] : Requests())
            if (command == kWriteKeys)
                return true;
        return false;
    }));
    int block = -1, macros = -1, keys = -1;
    const auto requests = Requests();
    for (int i = 0; i < static_cast<int>(requests.size()); ++i) {
        const auto [command, address] = requests[static_cast<std::size_t>(i)];
        if (command == kWriteData && address == 0 && block < 0)
            block = i;
        if (command == kWriteMacros && macros < 0)
            macros = i;
        if (command == kWriteKeys && keys < 0)
            keys = i;
    }
    // No macro is in use here: the macro image may be left out, never come late.
    EXPECT_GE(block, 0);
    EXPECT_GT(keys, block);
    if (macros >= 0) {
        EXPECT_GT(macros, block);
        EXPECT_LT(macros, keys);
    }
}

// Plugs, unplugs and link changes in quick succession, then a report-rate change:
// whatever the sequence, the page ends in one known state and the change reaches
// the mouse. The first sequence is one that used to leave changes unsent.
TEST_F(MainWndMousePage, AfterAnyPlugSequenceAChangeReachesTheMouse) {
    OpenWindow();
    struct Step {
        const char* command;
        int pauseMs;
    };
    const std::vector<Step> seen = {
        {"plug mouse cable", 300},       {"plug mouse receiver", 800}, {"unplug mouse cable", 500},
        {"unplug mouse receiver", 1000}, {"plug mouse receiver", 400}, {"unplug mouse receiver", 0},
    };
    std::vector<std::vector<Step>> sequences = {seen};
    for (const unsigned seed : {7u, 2024u}) {
        std::mt19937 random(seed);
        bool cable = false, receiver = false, linked = true;
        std::vector<Step> steps;
        for (int i = 0; i < 12; ++i) {
            const int pause = static_cast<int>(random() % 600);
            switch (random() % 3) {
            case 0:
                steps.push_back({cable ? "unplug mouse cable" : "plug mouse cable", pause});
                cable = !cable;
                break;
            case 1:
                steps.push_back(
                    {receiver ? "unplug mouse receiver" : "plug mouse receiver", pause});
                receiver = !receiver;
                break;
            default:
                steps.push_back({linked ? "link mouse off" : "link mouse on", pause});
                linked = !linked;
                break;
            }
        }
        for (const char* undo : {"unplug mouse cable", "unplug mouse receiver", "link mouse on"})
            steps.push_back({undo, 0});
        sequences.push_back(steps);
    }

    int rate = 0;
    for (const std::vector<Step>& steps : sequences) {
        SCOPED_TRACE(testing::Message() << "sequence of " << steps.size() << " steps");
        for (const Step& step : steps) {
            Sim(step.command); // an unplug of what is not there is refused harmlessly
            QTest::qWait(step.pauseMs);
        }
        // The window has seen the last unplug before the mouse comes back.
        ASSERT_EQ(Sim("link mouse on"), "ok");
        ASSERT_TRUE(WaitFor([this] { return !MouseItemShown(); }, 5000));
        QTest::qWait(300);
        ASSERT_EQ(Sim("plug mouse cable"), "ok");
        ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 5000));
        mouse = dynamic_cast<MousePage*>(MouseDevicePage());
        ASSERT_NE(mouse, nullptr);
        ASSERT_TRUE(WaitFor([this] { return mouse->Protocol().Ready(); }, 5000));
        ASSERT_TRUE(mouse->Channel().IsOpen());

        rate = (rate + 1) % 4;
        mouse->OnPollingRateClicked(rate);
        ASSERT_TRUE(mouse->SettleDeviceWork());
        const bool receiver = mouse->IsReceiverPath();
        const std::string stored = Sim(receiver ? "read mouse 77 1" : "read mouse 11 1");
        EXPECT_EQ(std::stoi(stored, nullptr, 16), rate) << (receiver ? "receiver" : "cable");
        EXPECT_FALSE(mouse->Protocol().OutOfStep());
        ASSERT_EQ(Sim("unplug mouse cable"), "ok");
        Sim("unplug mouse receiver");
        ASSERT_TRUE(WaitFor([this] { return !MouseItemShown(); }, 5000));
        mouse = nullptr;
    }
}

} // namespace
} // namespace mainwndtest
