// The mouse pad's page inside the real main window against the simulated pad: the
// pad's block is read before the profile is laid over it, lighting changes reach the
// pad with its own bytes kept, the pad's own button is read back, and failed
// exchanges leave what the page knows.

#include "MainWndFixture.h"

#include "mousepad/MousePadPage.h"
#include "pages/CLightControlUI.h"
#include "profile/JsonFile.h"
#include "support/DebugLines.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/ProfileCommands.h"
#include "uikit/CComboUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/UiTestDriver.h"

#include <string>
#include <vector>

namespace mainwndtest {
namespace {

constexpr int kPadFamily = 2;
// The pad's codes of effects 0, 2 and 3 in the factory mode list.
constexpr BYTE kCodeOfEffect0 = 0x01;
constexpr BYTE kCodeOfEffect2 = 0x03;
constexpr BYTE kCodeOfEffect3 = 0x04;
// The pad's own bytes, written before the program sees it.
constexpr char kPadBytes[] = "a1a2a3a4a5a6a7a8a9aaabac";

std::vector<BYTE> Bytes(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class MainWndMousePad : public MainWndFixture {
protected:
    CDeviceOptionUI* PadItem() {
        return window->Devices().Item(window->Devices().ItemIndexOfFamily(kPadFamily));
    }
    bool PadItemShown() {
        CDeviceOptionUI* item = PadItem();
        return item && item->IsVisible();
    }

    // The pad with its own bytes 4 and 9-20, plugged and read; its page on screen.
    void OpenWithPad() {
        ASSERT_EQ(Sim("write pad 4 07"), "ok");
        ASSERT_EQ(Sim(std::string("write pad 9 ") + kPadBytes), "ok");
        OpenWindow();
        ASSERT_EQ(Sim("plug pad cable"), "ok");
        ASSERT_TRUE(WaitFor([this] { return PadItemShown(); }, 3000));
        pad = dynamic_cast<MousePadPage*>(PadItem()->Page());
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(WaitFor([this] { return pad->BlockRead(); }, 3000));
        window->Devices().ShowItem(window->Devices().ItemIndexOfFamily(kPadFamily), true, true);
        ui = std::make_unique<UiTestDriver>(Pm());
        panel = dynamic_cast<CLightControlUI*>(pad->LightingPanel());
        ASSERT_NE(panel, nullptr);
    }

    // The 21 bytes the pad holds for its profile in use, once the page's writes are done.
    std::vector<BYTE> PadBlock() {
        EXPECT_TRUE(pad->SettleDeviceWork());
        return Bytes(Sim("read pad 0 21"));
    }
    static std::vector<BYTE> OwnBytes(const std::vector<BYTE>& block) {
        return {block.begin() + 9, block.begin() + 21};
    }
    Json::Value Section() { return ReadJsonFile(pad->GetProfilePath())["Device"][0]; }
    int SliderValue(const char* name) {
        auto* slider = ui->FindAs<CSliderUI>(QString::fromLatin1(name));
        return slider ? slider->GetValue() : -1;
    }

    MousePadPage* pad = nullptr;
    CLightControlUI* panel = nullptr;
    std::unique_ptr<UiTestDriver> ui;
};

TEST_F(MainWndMousePad, ArrivalReadsThePadBeforeTheProfileAndUnplugSelectsTheNextItem) {
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 3000));
    ASSERT_EQ(Sim("write pad 4 07"), "ok");
    ASSERT_EQ(Sim(std::string("write pad 9 ") + kPadBytes), "ok");
    ASSERT_EQ(Sim("plug pad cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return PadItemShown(); }, 3000));
    EXPECT_EQ(PadItem()->ImageName(CDeviceOptionUI::Normal),
              QStringLiteral("common/device_ico/hard_mp_device_normal.png"));
    pad = dynamic_cast<MousePadPage*>(PadItem()->Page());
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(WaitFor([this] { return pad->BlockRead(); }, 3000));
    ASSERT_TRUE(pad->SettleDeviceWork());

    // The pad's own bytes, with the factory profile's lighting laid over them.
    const PadLightBlock& cached = pad->CachedBlock();
    EXPECT_EQ(cached.bytes[4], 0x07);
    EXPECT_EQ(std::vector<BYTE>(cached.bytes.begin() + 9, cached.bytes.end()), Bytes(kPadBytes));
    EXPECT_EQ(cached.bytes[PadLightBlock::kBrightness], 4);
    EXPECT_EQ(cached.bytes[PadLightBlock::kSpeed], 2);
    EXPECT_EQ(cached.bytes[PadLightBlock::kMultiColour], 1);
    EXPECT_TRUE(pad->Preview().IsRunning());
    EXPECT_EQ(pad->InfoBlock()[2], 0x03); // the pad's device class

    DeviceListController& list = window->Devices();
    list.ShowItem(list.ItemIndexOfFamily(kPadFamily), true, true);
    ASSERT_EQ(window->SelectedPage(), pad);
    ASSERT_EQ(Sim("unplug pad cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return !PadItemShown(); }, 3000));
    EXPECT_EQ(window->SelectedPage(), MouseDevicePage());
}

TEST_F(MainWndMousePad, LightingChangesReachThePadWithItsOwnBytesKept) {
    OpenWithPad();
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_modeSelect"), 2)); // breathing
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_light_slider"), 3));
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_speed_slider"), 1));
    std::vector<BYTE> block = PadBlock();
    ASSERT_EQ(block.size(), 21u);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], kCodeOfEffect2);
    EXPECT_EQ(block[2], 3);
    EXPECT_EQ(block[3], 3); // the pad takes the speed turned
    EXPECT_EQ(block[4], 0x07);
    EXPECT_EQ(OwnBytes(block), Bytes(kPadBytes));
    EXPECT_EQ(Section()["LightInfo"]["SelectItem"].asInt(), 2);
    EXPECT_EQ(Section()["LightInfo"]["Speed"].asInt(), 1);
    EXPECT_EQ(pad->PreviewEffects().ShownEffect(), 2);

    // An effect the pad does not have sends its first effect.
    LightInfo info = LightInfo::FromWords(pad->GetLightParams());
    info.mode = 11;
    pad->SetLightParams(info.ToWords());
    pad->WriteLighting(0);
    EXPECT_EQ(PadBlock()[1], kCodeOfEffect0);
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_modeSelect"), 3)); // static
    ASSERT_EQ(PadBlock()[1], kCodeOfEffect3);

    // Another profile (the factory's wave) writes its own block.
    CDeviceProfileUI* profiles = ProfileCommands::FindPanel(pad);
    ASSERT_NE(profiles, nullptr);
    ASSERT_TRUE(profiles->AddProfile());
    profiles->SelectProfile(0, false);
    auto* combo = profiles->findChild<CComboUI*>(QStringLiteral("device_profile_combo"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->SelectItem(1, false, true));
    ASSERT_TRUE(WaitFor(
        [this, profiles] { return pad->CurrentProfileId() == profiles->SelectedId(); }, 2000));
    ASSERT_TRUE(WaitFor([this] { return PadBlock()[1] == kCodeOfEffect0; }, 2000));
    block = PadBlock();
    EXPECT_EQ(block[2], 4);
    EXPECT_EQ(block[3], 2);
    EXPECT_EQ(OwnBytes(block), Bytes(kPadBytes));
}

TEST_F(MainWndMousePad, ThePadsOwnButtonIsReadBackHalfASecondLater) {
    OpenWithPad();
    // The pad's button: profile 1, whose speed byte is 1.
    ASSERT_EQ(Sim("write pad 0 01"), "ok");
    ASSERT_EQ(Sim("write pad 3 01"), "ok");
    ASSERT_EQ(Sim("event pad cable 0x0402"), "ok");
    QTest::qWait(800);
    ASSERT_TRUE(pad->SettleDeviceWork());
    EXPECT_EQ(pad->CachedBlock().bytes[0], 0) << "0x0402 reads nothing";

    ASSERT_EQ(Sim("event pad cable 0x0401"), "ok");
    ASSERT_TRUE(WaitFor([this] { return pad->CachedBlock().bytes[0] == 1; }, 3000));
    const PadLightBlock& cached = pad->CachedBlock();
    EXPECT_EQ(cached.bytes[PadLightBlock::kEffect], 0); // code 0x01: the wave
    EXPECT_EQ(cached.bytes[PadLightBlock::kSpeed], 3);
    EXPECT_EQ(cached.bytes[PadLightBlock::kGreen], 0xFF); // profile 1's colour
    EXPECT_EQ(SliderValue("deng_speed_slider"), 3);
    EXPECT_EQ(panel->SelectedMode(), 0);
}

TEST_F(MainWndMousePad, FailedExchangesLeaveWhatThePageKnows) {
    OpenWithPad();
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_light_slider"), 2));
    ASSERT_EQ(PadBlock()[2], 2);
    const PadLightBlock before = pad->CachedBlock();

    // A resync whose two reads go unanswered.
    ASSERT_EQ(Sim("fault pad noreply 1 2"), "ok");
    ASSERT_EQ(Sim("event pad cable 0x0401"), "ok");
    QTest::qWait(700);
    ASSERT_TRUE(pad->SettleDeviceWork());
    EXPECT_EQ(pad->CachedBlock(), before);
    EXPECT_EQ(SliderValue("deng_light_slider"), 2);
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_light_slider"), 1));
    std::vector<BYTE> block = PadBlock();
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(OwnBytes(block), Bytes(kPadBytes));

    // A refused write: told, the profile kept, and the next change goes out again.
    DebugLines debug;
    ASSERT_EQ(Sim("fault pad fe 1"), "ok");
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_light_slider"), 3));
    ASSERT_TRUE(pad->SettleDeviceWork());
    EXPECT_EQ(pad->LastWriteResult(), 0);
    EXPECT_EQ(debug.Count(QStringLiteral("mouse pad: lighting block not written")), 1);
    EXPECT_EQ(Section()["LightInfo"]["Light"].asInt(), 3);
    EXPECT_EQ(PadBlock()[2], 1);
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_light_slider"), 4));
    EXPECT_EQ(PadBlock()[2], 4);
    EXPECT_EQ(pad->LastWriteResult(), 1);
}

} // namespace
} // namespace mainwndtest
