// The device page base: button tables from the device picture, light frames,
// function tabs, notifications of the page's own controls and host lighting control.

#include "pages/CDeviceKeyButtonUI.h"
#include "pages/CSelectPanelUI.h"
#include "pages/DevicePage.h"
#include "sim/Simulator.h"
#include "support/ProgramControls.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CTabLayoutUI.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A page of 15 keys and 4 lights beside a control outside it that has the same name
// as one of the page's buttons.
const char* const kLayout = R"(
<HorizontalLayout name="root">
  <RuvidiDUZDevice name="page">
    <SelectPanel name="picture">
      <DeviceKeyButton name="key_14" />
      <DeviceKeyButton name="key_15" />
      <DeviceKeyButton name="Key_2" userdata="light_3" />
      <DeviceKeyButton name="spot_a" userdata="light_4" />
      <DeviceKeyButton name="spot_b" userdata="light_0" visible="false" />
      <DeviceKeyButton name="plain" />
    </SelectPanel>
    <TabLayout name="device_function_switch">
      <Control /><Control /><Control /><Control /><Control />
    </TabLayout>
    <TabLayout name="device_key_function_switch">
      <Control /><Control /><Control />
    </TabLayout>
  </RuvidiDUZDevice>
  <DeviceKeyButton name="key_14" />
</HorizontalLayout>
)";

class DevicePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(600, 400);
        manager.Init(&window);
        RegisterProgramControls();
        CDialogBuilder builder;
        root = builder.CreateFromString(QString::fromUtf8(kLayout), {}, &manager);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().toStdString();
        manager.AttachDialog(root);
        page = manager.FindControlAs<DevicePage>(QStringLiteral("page"));
        ASSERT_NE(page, nullptr);
        page->SetPageLayoutFile(QStringLiteral("XML\\DeviceXml\\test.xml"));
        page->SetKeyCount(15);
        page->SetLightCount(4);
    }

    CDeviceKeyButtonUI* Button(const QString& name) {
        return page->findChild<CDeviceKeyButtonUI*>(name);
    }

    QWidget window;
    CPaintManagerUI manager;
    CControlUI* root = nullptr;
    DevicePage* page = nullptr;
};

TEST_F(DevicePageTest, BuildKeyMapsEntersButtonsWithinTheCounts) {
    page->BuildKeyMaps();
    EXPECT_EQ(page->SelectPanel(), page->findChild<CSelectPanelUI*>(QStringLiteral("picture")));
    EXPECT_EQ(page->KeyButton(14), Button(QStringLiteral("key_14")));
    EXPECT_EQ(page->KeyButton(2), Button(QStringLiteral("Key_2"))); // prefix case ignored
    for (int i = 0; i < page->KeyCount(); ++i) {
        if (i != 2 && i != 14) {
            EXPECT_EQ(page->KeyButton(i), nullptr) << i;
        }
    }
    EXPECT_EQ(page->KeyButton(15), nullptr); // "key_15" on a 15-key page

    CDeviceKeyButtonUI* light3 = Button(QStringLiteral("Key_2"));
    EXPECT_EQ(page->LightButton(3), light3);
    EXPECT_EQ(light3->GetLightColor(), 0xFFFFFFu);
    EXPECT_EQ(light3->GetLightAlpha(), 255);
    EXPECT_TRUE(light3->IsLightOn());
    EXPECT_EQ(page->LightButton(4), nullptr); // "light_4" with four lights
    EXPECT_FALSE(Button(QStringLiteral("spot_a"))->IsLightOn());
    EXPECT_EQ(page->LightButton(0), Button(QStringLiteral("spot_b")));
}

TEST_F(DevicePageTest, BuildKeyMapsWithoutLayoutFileEmptiesTheTables) {
    page->SetPageLayoutFile(QString());
    page->BuildKeyMaps();
    EXPECT_EQ(page->KeyCount(), 0);
    EXPECT_EQ(page->LightCount(), 0);
    EXPECT_EQ(page->KeyButton(0), nullptr);
}

TEST_F(DevicePageTest, SplitNamesNeedADecimalNumberAtTheEnd) {
    page->SetKeyCount(170);
    CSelectPanelUI* panel = page->findChild<CSelectPanelUI*>(QStringLiteral("picture"));
    for (const char* name : {"key_", "key_x", "key_99999999999999999999", "keyboard_1"}) {
        auto* button = new CDeviceKeyButtonUI;
        button->SetName(QString::fromLatin1(name));
        panel->Add(button);
    }
    page->BuildKeyMaps();
    int entered = 0;
    for (int i = 0; i < page->KeyCount(); ++i)
        entered += page->KeyButton(i) ? 1 : 0;
    EXPECT_EQ(entered, 3); // key_14, key_15 and Key_2 only
}

TEST_F(DevicePageTest, SetLightCountResizesAndClearsTheRecords) {
    page->SetKeyColour(1, LightColour{1, 2, 3, 4});
    page->SetLightRecord(1, DevicePage::LightRecord{9});
    page->SetKeyColour(9, LightColour{1, 2, 3, 4}); // out of range: ignored
    EXPECT_EQ(page->GetKeyColour(1), (LightColour{1, 2, 3, 4}));
    EXPECT_EQ(page->GetKeyColour(9), LightColour{});
    page->SetLightCount(6);
    EXPECT_EQ(page->LightCount(), 6);
    EXPECT_EQ(page->GetKeyColour(1), LightColour{});
    EXPECT_EQ(page->LightRecordAt(1), DevicePage::LightRecord{});
    EXPECT_EQ(page->LightRecordAt(6), DevicePage::LightRecord{});
}

TEST_F(DevicePageTest, SendLightFramePaintsVisibleLightsAndBuildsTheFrame) {
    page->BuildKeyMaps();
    page->SetKeyColour(3, LightColour{200, 100, 50, 128});
    page->SetKeyColour(0, LightColour{255, 255, 255, 255});
    page->SendLightFrame();
    CDeviceKeyButtonUI* light3 = page->LightButton(3);
    EXPECT_EQ(light3->GetLightColor(), 200u | 100u << 8 | 50u << 16);
    EXPECT_EQ(light3->GetLightAlpha(), 128);
    // The hidden button keeps its light; the frame still carries its colour.
    EXPECT_EQ(page->LightButton(0)->GetLightColor(), 0xFFFFFFu); // as the table build left it
    const std::vector<BYTE> expected = {254, 254, 254, 0, 0, 0, 0, 0, 0, 100, 50, 25};
    EXPECT_EQ(page->LastLightFrame(), expected);

    page->SendLightFrameDark();
    EXPECT_EQ(light3->GetLightColor(), 0u);
    EXPECT_EQ(page->LastLightFrame(), std::vector<BYTE>(12, 0));

    page->SetHostLightingControl(false);
    page->SetKeyColour(3, LightColour{1, 1, 1, 255});
    page->SendLightFrame();
    EXPECT_EQ(light3->GetLightColor(), 0u); // nothing while the host does not control it
}

TEST_F(DevicePageTest, EffectsAndDecayGoThroughTheEngine) {
    page->SetLightParams(LightInfo{0, 4, 2, 1, 0, 10, 20, 30}.ToWords());
    EXPECT_EQ(page->EffectStatic(), 4);
    EXPECT_EQ(page->GetKeyColour(2), (LightColour{10, 20, 30, 255}));
    EXPECT_EQ(page->EffectOff(), 4);
    EXPECT_EQ(page->GetKeyColour(2), LightColour{});
    EXPECT_EQ(DevicePage::PhaseStep(1, 128, 127, 1), 0);
    EXPECT_EQ(DevicePage::PhaseStep(0, 128, 0, 1), 127);

    page->Engine().SetLightLevel(5, 0x90);
    page->DecayLightLevel(5, 0);
    EXPECT_EQ(page->Engine().LightLevel(5), 0x90 - 40);
    page->ClearEffectState();
    EXPECT_EQ(page->Engine().LightLevel(5), 0);
}

struct FunctionTabCase {
    DeviceKind kind;
    int value;
    int functionTab;
    int keyTab; // -1: unchanged
};

TEST_F(DevicePageTest, SelectFunctionTabFollowsTheValueTable) {
    const FunctionTabCase cases[] = {
        {2, 3, 1, -1}, {2, 8, 1, -1}, {2, 5, 2, -1}, {2, 9, 4, -1}, {2, 4, 3, -1},
        {1, 4, 3, -1}, {3, 4, 0, 2},  {7, 4, 0, 2},  {2, 2, 0, 1},  {2, 6, 0, 1},
        {2, 7, 0, 2},  {2, 1, 0, 0},  {3, 0, 0, 0},
    };
    auto* functions = manager.FindControlAs<CTabLayoutUI>(QStringLiteral("device_function_switch"));
    auto* keys = manager.FindControlAs<CTabLayoutUI>(QStringLiteral("device_key_function_switch"));
    for (const FunctionTabCase& c : cases) {
        DeviceCatalogEntry row;
        row.kind = c.kind;
        page->BindCatalogRow(row);
        keys->SelectItem(2 - (c.keyTab == 2 ? 1 : 0)); // something other than expected
        const int keyBefore = keys->GetCurSel();
        page->SelectFunctionTab(c.value);
        EXPECT_EQ(page->GetFunctionTab(), c.value);
        EXPECT_EQ(functions->GetCurSel(), c.functionTab) << c.kind << "/" << c.value;
        EXPECT_EQ(keys->GetCurSel(), c.keyTab < 0 ? keyBefore : c.keyTab)
            << c.kind << "/" << c.value;
    }
}

TEST_F(DevicePageTest, OperationsSkipMissingControls) {
    DevicePage bare;
    bare.SetPageLayoutFile(QStringLiteral("x.xml"));
    bare.SetKeyCount(3);
    bare.SetLightCount(3);
    bare.BuildKeyMaps();
    EXPECT_EQ(bare.SelectPanel(), nullptr);
    bare.SelectFunctionTab(5);
    EXPECT_EQ(bare.GetFunctionTab(), 5);
    bare.SetKeyColour(0, LightColour{9, 9, 9, 255});
    bare.SendLightFrame();
    EXPECT_EQ(bare.LastLightFrame().size(), 9u);
    bare.SetPanelColour(1, 2, 3);
    bare.GetPanelColour();
    EXPECT_EQ(bare.PanelColourValues(), (std::array<BYTE, 3>{1, 2, 3}));
    EXPECT_TRUE(bare.IsLinkUp());
    EXPECT_EQ(bare.GetFunctionTab(), 5);
    EXPECT_EQ(bare.KeyForEditing(), -1);
    EXPECT_EQ(bare.SecondKeyForEditing(), -1);
}

TEST_F(DevicePageTest, StatusPollPauseNeedsTheStatusPoll) {
    EXPECT_FALSE(page->SetStatusPollPaused(true));
    EXPECT_FALSE(page->StatusPollPaused());
    page->SetStatusPoll(true);
    EXPECT_TRUE(page->SetStatusPollPaused(true));
    EXPECT_TRUE(page->StatusPollPaused());
    EXPECT_TRUE(page->SetStatusPollPaused(false));
}

TEST_F(DevicePageTest, OnlyThePagesOwnControlsReachItsMessageMap) {
    std::vector<CControlUI*> forwarded;
    page->SetNotifyHandler(QStringLiteral("click"),
                           [&](TNotifyUI& msg) { forwarded.push_back(msg.pSender); });
    CDeviceKeyButtonUI* inside = Button(QStringLiteral("key_14"));
    CControlUI* outside = nullptr;
    for (auto* c : root->findChildren<CDeviceKeyButtonUI*>(QStringLiteral("key_14"))) {
        if (!page->isAncestorOf(c))
            outside = c;
    }
    ASSERT_NE(outside, nullptr);

    manager.SendNotify(outside, QStringLiteral("click"));
    manager.SendNotify(root, QStringLiteral("click"));
    manager.SendNotify(page, QStringLiteral("click"));
    EXPECT_TRUE(forwarded.empty());

    manager.SendNotify(inside, QStringLiteral("click"));
    manager.SendNotify(inside, QStringLiteral("dbclick")); // no handler for it
    ASSERT_EQ(forwarded.size(), 1u);
    EXPECT_EQ(forwarded[0], inside);
}

TEST_F(DevicePageTest, BindingTakesKindAndRoleAndFoldersFollowTheName) {
    page->BindCatalogRow(DeviceCatalog()[5]);
    EXPECT_EQ(page->FamilyKindOfPage(), DEVICE_KIND_MOUSE);
    EXPECT_EQ(page->Role(), ROLE_EVENT);
    EXPECT_TRUE(CatalogRowsEqual(page->CatalogRow(), DeviceCatalog()[5]));
    page->SetDeviceFolderName(QStringLiteral("mouse"));
    EXPECT_TRUE(page->DefaultDataFile().endsWith(QStringLiteral("DefaultData/mouse.Json")));
}

// --- Host lighting control on a simulated device -----------------------------------------

class HostLightingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::string error;
        ASSERT_TRUE(sim.start(dir.path().toStdString(), &error)) << error;
        sim.setLogSink([this](const std::string& line) {
            const std::lock_guard lock(mutex);
            log.push_back(line);
        });
        HidDevice::SetDeviceRoot(dir.path());
        ASSERT_EQ(sim.command("plug mouse cable"), "ok");
        ASSERT_EQ(sim.command("log mouse on"), "ok");
    }
    void TearDown() override {
        sim.stop();
        HidDevice::SetDeviceRoot(QString());
    }

    void OpenCommandPath(DevicePage& page) {
        HidDevice lister;
        ASSERT_TRUE(lister.Enumerate());
        QString path;
        for (const QString& p : lister.Paths()) {
            if (p.contains(QStringLiteral("&mi_01&col04")))
                path = p;
        }
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(page.Channel().CableInterface().Open(path, true, true, true, false));
        page.Channel().SetOpen(true);
        page.Channel().SelectInterface(1);
    }

    int LightControlRequests() {
        sim.command("list"); // the simulator's thread has caught up
        const std::lock_guard lock(mutex);
        int n = 0;
        for (const std::string& line : log) {
            const auto space = line.find(' ');
            n += line.compare(space + 1 + 6, 2, "1c") == 0 ? 1 : 0;
        }
        return n;
    }

    QTemporaryDir dir;
    tivrel::sim::Simulator sim;
    std::mutex mutex;
    std::vector<std::string> log;
};

TEST_F(HostLightingTest, SwitchingOnTellsKeyboardPagesOnly) {
    struct Case {
        DeviceKind kind;
        bool on;
        int requests;
    };
    const Case cases[] = {{DEVICE_KIND_KEYBOARD, true, 1},
                          {DEVICE_KIND_KEYBOARD, false, 0},
                          {DEVICE_KIND_MOUSE, true, 0},
                          {DEVICE_KIND_MOUSE_PAD, true, 0}};
    for (const Case& c : cases) {
        DevicePage page;
        OpenCommandPath(page);
        DeviceCatalogEntry row;
        row.kind = c.kind;
        page.BindCatalogRow(row);
        const int before = LightControlRequests();
        page.SetHostLightingControl(c.on);
        EXPECT_EQ(page.HostLightingControl(), c.on);
        EXPECT_EQ(LightControlRequests() - before, c.requests) << c.kind;
    }
}

} // namespace
