// The lighting panel inside the real main window against the simulated mouse on its
// cable: what the user changes goes through the window's chain into the profile file
// and the mouse's performance block, and the panel's groups follow the mode.

#include "MainWndFixture.h"

#include "mouse/MousePage.h"
#include "pages/CLightControlUI.h"
#include "profile/JsonFile.h"
#include "uikit/CComboUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/UiTestDriver.h"

#include <string>
#include <vector>

namespace mainwndtest {
namespace {

class MainWndLighting : public MainWndFixture {
protected:
    // Same arrival sequence as the key tests, but ends on the lighting page with its panel.
    void OpenWithMouse() {
        OpenWindow();
        ASSERT_EQ(Sim("plug mouse cable"), "ok");
        ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 3000));
        mouse = dynamic_cast<MousePage*>(MouseDevicePage());
        ASSERT_NE(mouse, nullptr);
        ASSERT_TRUE(WaitFor([this] { return mouse->Protocol().Ready(); }, 3000));
        ui = std::make_unique<UiTestDriver>(Pm());
        ASSERT_TRUE(ui->Click(QStringLiteral("deng_Op_tab")));
        panel = dynamic_cast<CLightControlUI*>(mouse->LightingPanel());
        ASSERT_NE(panel, nullptr);
    }

    // Bytes of the mouse's performance block once the page's writes are done.
    std::vector<BYTE> Block() {
        EXPECT_TRUE(mouse->SettleDeviceWork());
        const std::string hex = Sim("read mouse 0 80");
        std::vector<BYTE> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    Json::Value Section() { return ReadJsonFile(mouse->GetProfilePath())["Device"][0]; }
    // A missing control counts as neither enabled nor shown.
    bool Enabled(const char* name) { return Find(name) && Find(name)->IsEnabled(); }
    bool Shown(const char* name) { return Find(name) && Find(name)->IsVisible(); }

    MousePage* mouse = nullptr;
    CLightControlUI* panel = nullptr;
    std::unique_ptr<UiTestDriver> ui;
};

TEST_F(MainWndLighting, ModeBrightnessAndSpeedReachTheMouse) {
    OpenWithMouse();
    // Static mode (item 3) sends code 0x04 in byte 1 and saves SelectItem 3. Speed, effects and
    // cycling are disabled, and only the palette stays enabled.
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_modeSelect"), 3)); // static
    std::vector<BYTE> block = Block();
    ASSERT_EQ(block.size(), 80u);
    EXPECT_EQ(block[1], 0x04);
    EXPECT_EQ(Section()["LightInfo"]["SelectItem"].asInt(), 3);
    EXPECT_FALSE(Enabled("deng_speed_layout"));
    EXPECT_FALSE(Enabled("deng_fx_layout"));
    EXPECT_FALSE(Enabled("deng_7color_check"));
    EXPECT_TRUE(Enabled("colorpallet_layout"));

    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_modeSelect"), 0)); // wave
    // Brightness 2 goes out as byte 2 = 2. Speed 1 goes out as byte 3 = 3, while the profile keeps
    // both slider values.
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_light_slider"), 2));
    ASSERT_TRUE(ui->DragSlider(QStringLiteral("deng_speed_slider"), 1));
    block = Block();
    EXPECT_EQ(block[2], 2);
    EXPECT_EQ(block[3], 3); // the mouse takes the speed inverted
    EXPECT_EQ(Section()["LightInfo"]["Light"].asInt(), 2);
    EXPECT_EQ(Section()["LightInfo"]["Speed"].asInt(), 1);

    // Off sends code 0x00 in byte 1. Every colour, brightness, speed and effect group is disabled,
    // while the effect layout stays enabled and same-mode is hidden.
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_modeSelect"), 10)); // off
    EXPECT_EQ(Block()[1], 0x00);
    EXPECT_TRUE(Enabled("lighteffect_layout"));
    for (const char* group : {"deng_7color_check", "deng_color_layout", "colorpallet_layout",
                              "deng_light_layout", "deng_speed_layout", "deng_fx_layout"}) {
        EXPECT_FALSE(Enabled(group)) << group;
    }
    EXPECT_FALSE(Shown("deng_same_mode"));
    // The factory's hidden custom effect is not offered.
    EXPECT_FALSE(qobject_cast<CComboUI*>(Find("light_combo_modeSelect"))->IsItemShown(9));
}

TEST_F(MainWndLighting, ColourEditsAreLimitedAndStopTheCycling) {
    OpenWithMouse();
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_modeSelect"), 0));
    // A green of 300 is clamped to 255 on focus out and sent as byte 7. Both the palette colour
    // and the preview button carry 0xFF in bits 8 to 15.
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("deng_edit_G"), QStringLiteral("300")));
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("deng_edit_G")));
    EXPECT_EQ(qobject_cast<CEditUI*>(Find("deng_edit_G"))->GetText(), QStringLiteral("255"));
    const std::vector<BYTE> block = Block();
    EXPECT_EQ(block[7], 0xFF);
    EXPECT_EQ(block[5], 0); // no colour cycling
    EXPECT_EQ((panel->PaletteColour() >> 8) & 0xFF, 0xFFu);
    EXPECT_EQ((Find("deng_colordp_btn")->GetBkColor() >> 8) & 0xFF, 0xFFu);

    // An empty blue box becomes 0.
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("deng_edit_B"), QString()));
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("deng_edit_B")));
    EXPECT_EQ(qobject_cast<CEditUI*>(Find("deng_edit_B"))->GetText(), QStringLiteral("0"));
    EXPECT_EQ(Block()[8], 0);

    // Return commits as leaving the box does.
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("deng_edit_R"), QStringLiteral("18")));
    ASSERT_TRUE(ui->PressReturn(QStringLiteral("deng_edit_R")));
    EXPECT_EQ(Block()[6], 18);

    // A swatch gives its colour.
    ASSERT_TRUE(ui->Click(QStringLiteral("color_option_5")));
    const DWORD swatch = Find("color_option_5")->GetBkColor();
    const std::vector<BYTE> again = Block();
    EXPECT_EQ(again[6], static_cast<BYTE>(swatch >> 16));
    EXPECT_EQ(again[7], static_cast<BYTE>(swatch >> 8));
    EXPECT_EQ(again[8], static_cast<BYTE>(swatch));
}

TEST_F(MainWndLighting, MusicModeColoursGoToTheProfile) {
    OpenWithMouse();
    // Item 11 shows the music mode combo and the foreground check.
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_modeSelect"), 11));
    EXPECT_TRUE(Shown("light_combo_AudiomodeSelectLayout"));
    EXPECT_TRUE(Shown("audio_FgColor_check"));

    // A foreground colour stops its cycling.
    ASSERT_TRUE(ui->Click(QStringLiteral("audio_FgColor_check")));
    ASSERT_TRUE(ui->Select(QStringLiteral("deng_7audiocolor_check")));
    EXPECT_EQ(Section()["AudioLightInfo"]["7ColorFlags"].asInt(), 1);
    ASSERT_TRUE(ui->Click(QStringLiteral("audiocolor_option_3")));
    const DWORD swatch = Find("audiocolor_option_3")->GetBkColor();
    Json::Value audio = Section()["AudioLightInfo"];
    EXPECT_EQ(audio["7ColorFlags"].asInt(), 0);
    EXPECT_EQ(audio["FgColorG"].asInt(), static_cast<int>((swatch >> 8) & 0xFF));

    // The background as the colour being edited: no cycling box for it.
    ASSERT_TRUE(ui->Click(QStringLiteral("audio_BkColor_check")));
    EXPECT_FALSE(Enabled("deng_7audiocolor_check"));
    EXPECT_EQ(Section()["AudioLightInfo"]["ColorTypeFlags"].asInt(), 0);
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("deng_audioedit_R"), QStringLiteral("77")));
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("deng_audioedit_R")));
    EXPECT_EQ(Section()["AudioLightInfo"]["BkColorR"].asInt(), 77);

    // No background: black, the foreground stays.
    ASSERT_TRUE(ui->Click(QStringLiteral("Close_bkColor_btn")));
    audio = Section()["AudioLightInfo"];
    EXPECT_EQ(audio["BkColorR"].asInt(), 0);
    EXPECT_EQ(audio["BkColorG"].asInt(), 0);
    EXPECT_EQ(audio["BkColorB"].asInt(), 0);
    EXPECT_EQ(audio["FgColorG"].asInt(), static_cast<int>((swatch >> 8) & 0xFF));

    // Music mode 3 has no colour to choose.
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("light_combo_audiomodeSelect"), 3));
    EXPECT_EQ(Section()["AudioLightInfo"]["AudioMode"].asInt(), 3);
    EXPECT_FALSE(Enabled("light_audiocolor_layout"));
    EXPECT_FALSE(Enabled("audiocolorpallet_layout"));
}

} // namespace
} // namespace mainwndtest
