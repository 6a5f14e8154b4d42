// The lighting panel built from the skin's own layout: which control groups each
// page kind's modes use, the sync button, colour edits that are out of range, and a
// layout without the music controls.

#include "pages/CLightControlUI.h"
#include "support/DebugLines.h"
#include "support/ProgramControls.h"
#include "uikit/CComboUI.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CTabLayoutUI.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class LightControlTest : public ::testing::Test {
protected:
    // Unlike the key panel's fixture, no language file is loaded here; only the resources and the
    // program's controls are set up before the manager is bound to the window.
    void SetUp() override {
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
        CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
        RegisterProgramControls();
        manager.Init(&window);
    }

    // An empty layout builds the skin's LightControl.xml, and any other text is parsed as the
    // layout itself. A root that is not a CLightControlUI gives null and is not attached.
    CLightControlUI* Build(const QString& layout) {
        CDialogBuilder builder;
        auto* panel = qobject_cast<CLightControlUI*>(
            layout.isEmpty()
                ? builder.Create(QStringLiteral("XML\\CustomControlXML\\LightControl.xml"), {},
                                 nullptr, &manager)
                : builder.CreateFromString(layout, nullptr, &manager));
        if (panel)
            manager.AttachDialog(panel);
        return panel;
    }

    // Returns null when the layout has no control of that name.
    CControlUI* Control(CLightControlUI* panel, const char* name) {
        return panel->FindSubControl(QString::fromLatin1(name));
    }

    QWidget window;
    CPaintManagerUI manager;
};

// The groups in the order of the letters below: effect, multicolour, colour edits,
// palette, brightness, speed, direction.
constexpr const char* kGroups[] = {"lighteffect_layout", "deng_7color_check", "deng_color_layout",
                                   "colorpallet_layout", "deng_light_layout", "deng_speed_layout",
                                   "deng_fx_layout"};

struct ModeCase {
    DeviceKind kind;
    // Mode numbers are per kind: music is 29 on keyboards and 11 on mice.
    int mode;
    const char* enabled; // "EMCPBSD": a letter enabled, '-' disabled
    bool speedShown;
    bool colourAreaOn; // "light_color_layout"
    bool syncListed;   // the sync button shows when sync is allowed
    const char* shown; // extra group shown: alternate, custom, music or ""
    // Expected tab of light_color_tablayout, which is 1 only for the music modes.
    int colourTab;
};

// One-letter kinds keep the rows of the table below short.
constexpr DeviceKind K = DEVICE_KIND_KEYBOARD;
constexpr DeviceKind M = DEVICE_KIND_MOUSE;
constexpr DeviceKind P = DEVICE_KIND_MOUSE_PAD;
constexpr DeviceKind H = DEVICE_KIND_HEADSET;

// Unknown modes, such as keyboard 99, enable only the effect group. As a reading example,
// "E---BS-" enables effect, brightness and speed and disables the rest.
const ModeCase kModeCases[] = {
    // Keyboards.
    {K, 1, "EMCPBSD", true, true, false, "", 0},
    {K, 24, "EMCPBSD", true, true, false, "", 0},
    {K, 4, "E---BS-", true, false, true, "", 0},
    {K, 23, "EMCPBS-", true, true, true, "", 0},
    {K, 6, "EMCPB--", true, true, true, "", 0},
    {K, 13, "EMCPBS-", true, true, false, "", 0},
    {K, 26, "E---BS-", true, false, false, "", 0},
    {K, 12, "E---BSD", true, true, false, "", 0},
    {K, 16, "EMCPB--", true, true, false, "", 0},
    {K, 17, "E---BS-", false, false, false, "alternate", 0},
    {K, 18, "E---B-D", true, false, false, "", 0},
    {K, 20, "E-CPB--", false, true, false, "custom", 0},
    {K, 21, "EMCPBSD", true, true, false, "", 0},
    {K, 27, "E---BS-", true, true, false, "", 0},
    {K, 28, "E------", true, true, true, "", 0},
    {K, 29, "EMCPB-D", false, true, false, "music", 1},
    {K, 30, "E---B--", true, false, false, "", 0},
    {K, 19, "E------", true, true, false, "", 0},
    {K, 99, "E------", true, true, false, "", 0},
    // Mice: the sync button never shows.
    {M, 0, "EMCPBSD", true, true, false, "", 0},
    {M, 5, "EMCPBSD", true, true, false, "", 0},
    {M, 1, "E---BS-", true, true, false, "", 0},
    {M, 4, "EMCPBS-", true, true, false, "", 0},
    {M, 3, "E-CPB--", true, true, false, "", 0},
    {M, 8, "E---BS-", true, true, false, "", 0},
    {M, 9, "E------", true, true, false, "", 0},
    {M, 10, "E------", true, true, false, "", 0},
    {M, 11, "EMCPB-D", false, true, false, "music", 1},
    // Mouse pads and headsets.
    {P, 0, "EMCPBSD", true, true, false, "", 0},
    {P, 1, "E---BS-", true, true, true, "", 0},
    {H, 2, "EMCPBS-", true, true, true, "", 0},
    {P, 3, "E-CPB--", true, true, true, "", 0},
    {H, 8, "E------", true, true, true, "", 0},
    {P, 5, "E------", true, true, false, "", 0},
};

TEST_F(LightControlTest, EachKindAndModeUsesItsGroups) {
    // One panel per kind, as each page has its own; within a kind the modes follow
    // each other, from one that shows every group.
    std::map<DeviceKind, CLightControlUI*> panels;
    // Every case runs with sync disallowed and then allowed, reusing the panels built on the first
    // pass.
    for (const bool syncAllowed : {false, true}) {
        for (const ModeCase& c : kModeCases) {
            SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " mode " << c.mode
                                            << " sync allowed " << syncAllowed);
            // A reference into the map, so the panel built on the first use of a kind is kept for
            // that kind's later cases.
            CLightControlUI*& panel = panels[c.kind];
            if (!panel) {
                panel = Build({});
                ASSERT_NE(panel, nullptr);
                panel->SetDeviceKind(c.kind);
            }
            // Each case first applies a fixed mode of its kind (29, 11 or 0), so every case starts
            // from that mode rather than from the previous case's.
            panel->ApplyModeRules(c.kind == K ? 29 : c.kind == M ? 11 : 0);
            // Sync is set between the two mode calls, so the second ApplyModeRules runs with it in
            // force.
            panel->SetSyncAllowed(syncAllowed);
            panel->ApplyModeRules(c.mode);
            // Letter g of enabled stands for kGroups[g]; a '-' expects that group disabled.
            for (int g = 0; g < 7; ++g) {
                EXPECT_EQ(Control(panel, kGroups[g])->IsEnabled(), c.enabled[g] != '-')
                    << kGroups[g];
            }
            // Speed visibility is checked apart from its enabled state: keyboard mode 17 has speed
            // enabled yet hidden.
            EXPECT_EQ(Control(panel, "deng_speed_layout")->IsVisible(), c.speedShown);
            if (c.kind == K) {
                EXPECT_EQ(Control(panel, "light_color_layout")->IsEnabled(), c.colourAreaOn);
            }
            // The sync button shows only when the mode lists sync and sync is allowed, so the
            // whole first pass expects it hidden.
            EXPECT_EQ(Control(panel, "deng_same_mode")->IsVisible(), c.syncListed && syncAllowed);
            const std::string shown = c.shown;
            // The alternate and custom groups are checked only on keyboard pages; the music
            // controls and the colour tab are checked for keyboards and mice.
            if (c.kind == K) {
                EXPECT_EQ(Control(panel, "light_combo_ZZCCmodeSelectLayout")->IsVisible(),
                          shown == "alternate");
                EXPECT_EQ(Control(panel, "lightcustom_layout")->IsVisible(), shown == "custom");
            }
            if (c.kind == K || c.kind == M) {
                EXPECT_EQ(Control(panel, "light_combo_AudiomodeSelectLayout")->IsVisible(),
                          shown == "music");
                EXPECT_EQ(qobject_cast<CTabLayoutUI*>(Control(panel, "light_color_tablayout"))
                              ->GetCurSel(),
                          c.colourTab);
            }
        }
    }
}

TEST_F(LightControlTest, DirectionTextsFollowTheMode) {
    CLightControlUI* panel = Build({});
    ASSERT_NE(panel, nullptr);
    const struct {
        DeviceKind kind;
        int mode;
        const char* first;
        const char* second;
    } cases[] = {
        {K, 1, "light_set_right_to_left_text", "light_set_left_to_right_text"},
        {K, 3, "light_set_clockwise_text", "light_set_anticlockwise_text"},
        {K, 18, "light_set_outside_to_inside_text", "light_set_inside_to_outside_text"},
        {K, 21, "light_set_up_to_down_text", "light_set_down_to_up_text"},
        {M, 0, "light_set_down_to_up_text", "light_set_up_to_down_text"},
    };
    // One panel switches kind between cases; mouse mode 0 gives the reverse of keyboard mode 21's
    // pair of texts.
    for (const auto& c : cases) {
        panel->SetDeviceKind(c.kind);
        panel->ApplyModeRules(c.mode);
        EXPECT_EQ(Control(panel, "deng_FXL_check")->GetText(), QLatin1String(c.first)) << c.mode;
        EXPECT_EQ(Control(panel, "deng_FXR_check")->GetText(), QLatin1String(c.second)) << c.mode;
    }
}

TEST_F(LightControlTest, ColourEditsAreLimitedAndRewritten) {
    CLightControlUI* panel = Build({});
    ASSERT_NE(panel, nullptr);
    const struct {
        const char* r;
        const char* g;
        const char* b;
        std::array<BYTE, 3> taken;
        const char* shownG;
        const char* shownB;
    } cases[] = {
        {"12", "300", "", {12, 255, 0}, "255", "0"},
        {"0", "99999999999999999999", "7", {0, 255, 7}, "255", "7"},
        {"255", "abc", " 9 ", {255, 0, 9}, "0", "9"},
    };
    // Values above 255, even ones too long for any integer, become 255. Text that is not a number
    // and an empty edit become 0. Spaces around a number are dropped, so " 9 " gives 9.
    for (const auto& c : cases) {
        panel->SetColourEditText(0, QLatin1String(c.r));
        panel->SetColourEditText(1, QLatin1String(c.g));
        panel->SetColourEditText(2, QLatin1String(c.b));
        // TakeColourEdits returns the three limited values and writes them back, so G and B are
        // compared with their limited text.
        EXPECT_EQ(panel->TakeColourEdits(), c.taken) << c.g;
        EXPECT_EQ(panel->ColourEditText(1), QLatin1String(c.shownG));
        EXPECT_EQ(panel->ColourEditText(2), QLatin1String(c.shownB));
    }
}

TEST_F(LightControlTest, MusicSettingsShowAndReadBack) {
    CLightControlUI* panel = Build({});
    ASSERT_NE(panel, nullptr);
    // Foreground 200, 100, 50 and background 1, 2, 3 differ, so the edits show which of the two is
    // being edited.
    AudioLightInfo info;
    info.audioMode = 1;
    info.bkRed = 1, info.bkGreen = 2, info.bkBlue = 3;
    info.fgRed = 200, info.fgGreen = 100, info.fgBlue = 50;
    info.sevenColorFlags = 1;
    info.colorTypeFlags = 1;
    // With colorTypeFlags 1 the foreground is edited: edit 0 shows its red, and the palette holds
    // ColourOf(200, 100, 50).
    ASSERT_TRUE(panel->ShowAudioSettings(info));
    EXPECT_TRUE(Control(panel, "deng_7audiocolor_check")->IsEnabled());
    EXPECT_EQ(panel->AudioColourEdit(0), QStringLiteral("200"));
    EXPECT_EQ(panel->AudioPaletteColour(), CLightControlUI::ColourOf(200, 100, 50));

    // The background becomes the colour being edited: the cycling box is off limits.
    qobject_cast<COptionUI*>(Control(panel, "audio_BkColor_check"))->Selected(true);
    AudioLightInfo read = info;
    // Reading with false after choosing the background option writes colorTypeFlags 0.
    ASSERT_TRUE(panel->ReadAudioSettings(false, &read));
    EXPECT_EQ(read.colorTypeFlags, 0);
    ASSERT_TRUE(panel->ShowAudioSettings(read));
    EXPECT_FALSE(Control(panel, "deng_7audiocolor_check")->IsEnabled());
    // Edit 2 now shows the background's blue, 3.
    EXPECT_EQ(panel->AudioColourEdit(2), QStringLiteral("3"));

    // Music mode 3 has no colour to choose.
    read.audioMode = 3;
    ASSERT_TRUE(panel->ShowAudioSettings(read));
    EXPECT_FALSE(Control(panel, "light_audiocolor_layout")->IsEnabled());
    EXPECT_FALSE(Control(panel, "audiocolorpallet_layout")->IsEnabled());
    EXPECT_EQ(panel->AudioColourEdit(5), QString());
}

// A layout without the music controls: the settings stay, a debug line says why,
// and nothing is thrown through the event loop.
TEST_F(LightControlTest, MissingMusicControlsAreToldNotThrown) {
    // The layout holds only the mode combo, so every music control is missing.
    CLightControlUI* panel = Build(
        QStringLiteral("<LightControl><Combo name=\"light_combo_modeSelect\"/></LightControl>"));
    ASSERT_NE(panel, nullptr);
    // Declared before the calls whose debug lines are counted below.
    DebugLines lines;
    AudioLightInfo info;
    info.fgRed = 9;
    EXPECT_FALSE(panel->ShowAudioSettings(info));
    AudioLightInfo read = info;
    // Both calls return false, and the read leaves the record equal to info. Each message appears
    // once, matched by its exact text, leading space included.
    EXPECT_FALSE(panel->ReadAudioSettings(true, &read));
    EXPECT_EQ(read, info);
    EXPECT_EQ(lines.Count(QStringLiteral(" SetAudioLightInfo control is NULL")), 1);
    EXPECT_EQ(lines.Count(QStringLiteral("GetAudioLightInfo control is NULL")), 1);
    // The lighting controls that are missing read as nothing.
    EXPECT_EQ(panel->Brightness(), 0);
    EXPECT_EQ(panel->ColourEditText(0), QString());
    EXPECT_EQ(panel->PaletteColour(), CLightControlUI::kOpaque);
    EXPECT_EQ(panel->SelectedCustomGroup(), -1);
}

} // namespace
