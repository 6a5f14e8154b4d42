// The mouse page against the simulated mouse: the page build from a small layout,
// reading the mouse, writing a profile into it, events handed to the UI thread and
// the end of every thread when the page goes away.

#include "device/HidDevice.h"
#include "mouse/MousePage.h"
#include "pages/CDeviceKeyButtonUI.h"
#include "pages/CSelectPanelUI.h"
#include "profile/DataFolders.h"
#include "sim/Simulator.h"
#include "support/DebugLines.h"
#include "support/ProgramControls.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/CTabLayoutUI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The picture lists the preview spots out of order; "light_0_20" is beyond the lights.
const char* const kLayout = R"(
<HalvexMouseDevice name="mouse_page">
  <TabLayout name="mouse_device_seting_layout">
    <SelectPanel name="mouse_picture">
      <DeviceKeyButton name="key_0" /><DeviceKeyButton name="key_1" />
      <DeviceKeyButton name="key_2" /><DeviceKeyButton name="key_3" />
      <DeviceKeyButton name="key_4" /><DeviceKeyButton name="key_5" />
      <DeviceKeyButton name="key_6" /><DeviceKeyButton name="key_7" />
      <DeviceKeyButton name="key_8" /><DeviceKeyButton name="key_9" />
      <DeviceKeyButton name="key_10" /><DeviceKeyButton name="key_11" />
      <DeviceKeyButton name="light_0_2" /><DeviceKeyButton name="light_0_0" />
      <DeviceKeyButton name="light_0_20" />
      <DeviceKeyButton name="wheel" tooltip="Logo" userdata="light_14" />
    </SelectPanel>
    <VerticalLayout name="performance">
      <Slider name="DPI_slider_0" /><Slider name="DPI_slider_6" />
    </VerticalLayout>
  </TabLayout>
  <Control name="LightControlItem" />
  <Control name="device_tishi_info" />
</HalvexMouseDevice>
)";

class MousePageTest : public ::testing::Test {
protected:
    // Order matters here. The simulator is started and HidDevice, the data home and the default
    // data folder are pointed at the temporary directories before the page is created and
    // configured, so page setup sees only the simulated devices and the temporary data.
    void SetUp() override {
        // QTemporaryDir creates its folder when constructed and isValid reports whether that
        // worked; an ASSERT in SetUp stops the test before any later step would use an empty path.
        ASSERT_TRUE(simDir.isValid());
        ASSERT_TRUE(dataDir.isValid());
        std::string error;
        // On failure the simulator fills error, which is streamed into the assertion message.
        ASSERT_TRUE(sim.start(simDir.path().toStdString(), &error)) << error;
        HidDevice::SetDeviceRoot(simDir.path());
        SetDataHomeOverride(dataDir.path());
        // TIVREL_SOURCE_DIR is a build-time string macro, and adjacent literals concatenate to the
        // source tree's DefaultData folder, trailing slash included.
        SetDefaultDataFolderOverride(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/"));

        window.resize(800, 600);
        manager.Init(&window);
        // Registered before the builder parses kLayout, whose root and button tags are program
        // controls rather than plain uikit ones.
        RegisterProgramControls();
        CDialogBuilder builder;
        CControlUI* root = builder.CreateFromString(QString::fromUtf8(kLayout), {}, &manager);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().toStdString();
        manager.AttachDialog(root);
        // qobject_cast yields nullptr unless the control built from HalvexMouseDevice is a
        // MousePage, so the next assertion also checks the tag-to-class mapping.
        page = qobject_cast<MousePage*>(root);
        ASSERT_NE(page, nullptr);

        // As the device list configures a new mouse page.
        const DevicePagePreset& preset = kDevicePagePresets[0];
        page->SetPageLayoutFile(QString::fromLatin1(preset.pageLayoutFile));
        page->SetKeyCount(preset.keyCount);
        page->SetLightCount(preset.lightCount);
        page->SetFamilyIndex(0);
        page->SetStatusPoll(preset.statusPoll != 0);
        page->SetMouseValue(14);
        page->SetDeviceFolderName(QStringLiteral("mouse"));
        page->BindCatalogRow(DeviceCatalog()[4]);
        page->SetPageNumber(1);
        // Runs after every setter above, in the same order the device list uses. The tests then
        // expect key buttons, preview spots and the logo spot to be found.
        page->BuildKeyMaps();
    }

    // The page is deleted before the simulator stops, and the three overrides are undone last, so
    // the next test starts from plain settings.
    void TearDown() override {
        // Deleting nullptr is a no-op. This covers the destruction test, which deletes the page
        // itself and resets the pointer.
        delete page; // safe when already gone: the window no longer holds it then
        page = nullptr;
        sim.stop();
        HidDevice::SetDeviceRoot(QString());
        SetDataHomeOverride(QString());
        SetDefaultDataFolderOverride(QString());
    }

    // Enumerates the simulated HID paths and returns the first one that matches the product for
    // receiver or cable, interface 1 and the requested collection. It returns an empty QString
    // when nothing matches, and callers assert against that. The tests use collection 4 for the
    // command channel and 3 for the event interface.
    QString FindPath(bool receiver, DWORD collection) {
        HidDevice lister;
        lister.Enumerate();
        const WORD product = receiver ? 0x2261 : 0x222E;
        for (const QString& path : lister.Paths()) {
            const HidPathInfo info = HidDevice::ParsePath(path);
            if (info.productId == product && info.interfaceNumber == 1 &&
                info.collectionNumber == collection)
                return path;
        }
        // No match: the empty path makes the callers' ASSERT_FALSE(path.isEmpty()) or Open calls
        // fail.
        return {};
    }

    // Plugs the mouse by cable and opens the page's command channel, as the device
    // list does on arrival.
    void ConnectCable() {
        // The simulator answers each command with a reply string, and "ok" means it was accepted.
        ASSERT_EQ(sim.command("plug mouse cable"), "ok");
        const QString path = FindPath(false, 4);
        ASSERT_FALSE(path.isEmpty());
        tivrel::CommandChannel& channel = page->Channel();
        {
            // The cable interface is opened while the channel's transfer lock is held. The scope
            // ends before SetOpen, so the lock is not held across the following calls.
            const std::lock_guard lock(channel.TransferLock());
            ASSERT_TRUE(channel.CableInterface().Open(path, true, true, true, false));
        }
        // The channel is marked open and interface 1 is selected only after Open succeeded.
        // Interface 1 is the cable; the receiver tests select 2.
        channel.SetOpen(true);
        channel.SelectInterface(1);
    }

    // Sends a simulator command whose reply is hex text and turns each pair of digits into one
    // byte, so "0a10" gives {0x0A, 0x10}. An odd trailing digit is dropped by the i + 1 < size
    // bound, an empty reply gives an empty vector, and a pair that is not hex makes std::stoul
    // throw.
    std::vector<BYTE> SimBytes(const std::string& line) {
        const std::string hex = sim.command(line);
        std::vector<BYTE> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }

    // Lets the UI thread run posted tasks and timers until done() or the time is up.
    static bool RunUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // The test runs on the main thread with no event loop of its own, so work posted to
            // the UI thread and the page's timers only run inside these processEvents calls, each
            // capped at 10 ms.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (done())
                return true;
            // A short sleep between rounds leaves the device threads time to make progress.
            QThread::msleep(2);
        }
        // One last check after the deadline, so a condition met during the final round still
        // counts as success.
        return done();
    }

    // findChild searches the page's QObject descendants by objectName and returns nullptr when no
    // button has that name.
    CDeviceKeyButtonUI* Button(const QString& name) {
        return page->findChild<CDeviceKeyButtonUI*>(name);
    }

    // Declared before sim, so the simulator is destroyed before its folder is removed, since
    // members are destroyed in reverse order.
    QTemporaryDir simDir;
    QTemporaryDir dataDir;
    tivrel::sim::Simulator sim;
    QWidget window;
    // Declared after window, so the manager is destroyed before the widget it was initialised
    // with.
    CPaintManagerUI manager;
    MousePage* page = nullptr;
};

// Uses only what SetUp built, with no mouse plugged in.
TEST_F(MousePageTest, PageBuildFindsButtonsSpotsLogoAndProfile) {
    EXPECT_EQ(page->GetClass(), QStringLiteral("HalvexMouseDevice"));
    // key_11 exists in kLayout but is not bound, so the page binds fewer buttons than the layout
    // holds.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(page->KeyButton(i), Button(QStringLiteral("key_%1").arg(i))) << i;
    EXPECT_EQ(page->KeyButton(11), nullptr); // eleven buttons on the mouse

    // Spot n shows record n whatever the layout order; spots beyond the lights are left out.
    EXPECT_EQ(page->PreviewSpotCount(), 3);
    // kLayout lists light_0_2 before light_0_0, yet each spot lands at the index in its name.
    // light_0_1 is absent, so index 1 stays null, and light_0_20 is dropped.
    EXPECT_EQ(page->PreviewSpot(0), Button(QStringLiteral("light_0_0")));
    EXPECT_EQ(page->PreviewSpot(1), nullptr);
    EXPECT_EQ(page->PreviewSpot(2), Button(QStringLiteral("light_0_2")));
    // Before any frame is sent, spot 2 shows white, 0xFFFFFF.
    EXPECT_EQ(page->PreviewSpot(2)->GetLightColor(), 0xFFFFFFu);
    EXPECT_EQ(page->PreviewPicture(),
              page->findChild<CSelectPanelUI*>(QStringLiteral("mouse_picture")));
    EXPECT_EQ(page->SelectPanel(), page->PreviewPicture());
    EXPECT_EQ(page->LogoSpot(), Button(QStringLiteral("wheel")));
    // The wheel is reachable both as the logo spot and as light button 14, through its userdata
    // "light_14".
    EXPECT_EQ(page->LightButton(14), Button(QStringLiteral("wheel")));

    // The profile list's selected profile becomes the page's profile; mode codes are loaded.
    EXPECT_FALSE(page->CurrentProfileId().isEmpty());
    // The list index is the effect number and the value is the code sent to the mouse. Effect 10
    // sends code 0 and effect 11 sends code 11. The list has twelve entries, as many as the
    // built-in effect names.
    EXPECT_EQ(page->Protocol().ModeCodes(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11}));
    EXPECT_EQ(page->BuiltInEffectNames().size(), 12);
    auto* tabs = page->findChild<CTabLayoutUI*>(QStringLiteral("mouse_device_seting_layout"));
    // The settings tabs start on their first page, and the hint control is hidden.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_FALSE(page->findChild<CControlUI*>(QStringLiteral("device_tishi_info"))->IsVisible());
}

TEST_F(MousePageTest, InitialReadTakesInfoKeysAndPerformanceBlock) {
    ConnectCable();
    ASSERT_EQ(sim.command("write mouse 0 03"), "ok");       // the mouse is on profile 3
    ASSERT_EQ(sim.command("write mouse 0x181 0404"), "ok"); // code 4, brightness 4 in profile 3
    ASSERT_EQ(sim.command("write mouse 0x18d 01"), "ok");   // lighting available (byte 13)
    // OnInitialRead starts the reads. SettleDeviceWork must report success before the results
    // below are checked.
    page->OnInitialRead();
    ASSERT_TRUE(page->SettleDeviceWork());

    EXPECT_EQ(page->Protocol().InfoBlock()[5], 11);
    // Device key used for each page button. The map swaps some pairs: button 3 reads key 4, button
    // 4 reads key 3, and buttons 8 and 10 are exchanged.
    const std::array<BYTE, 11> expectedKeys = {0, 1, 2, 4, 3, 6, 7, 5, 10, 9, 8};
    for (int b = 0; b < 11; ++b)
        EXPECT_EQ(page->Protocol().KeyMap().DeviceKey(b), expectedKeys[static_cast<std::size_t>(b)])
            << b;
    EXPECT_EQ(page->Protocol().ProfileIndex(), 3);
    // Code 4 sits at index 3 of ModeCodes {1, 2, 3, 4, …}, so the profile's effect becomes 3.
    EXPECT_EQ(page->Engine().GetLightParams().mode, 3); // code 4 is effect 3
    EXPECT_EQ(page->Engine().GetLightParams().brightness, 4);
    EXPECT_TRUE(page->findChild<CControlUI*>(QStringLiteral("LightControlItem"))->IsEnabled());
    auto* slider = page->findChild<CSliderUI*>(QStringLiteral("DPI_slider_6"));
    // The stage 6 slider takes its range, 600 to 7200, from the read.
    EXPECT_EQ(slider->GetMinValue(), 600);
    EXPECT_EQ(slider->GetMaxValue(), 7200);
    EXPECT_GE(page->PanelRefreshCount(), 1);
    EXPECT_TRUE(page->Logic().Preview().IsRunning());
    // The profile path is the "mouse" data folder, then the current profile id, then ".Json".
    EXPECT_EQ(page->GetProfilePath(),
              DeviceDataFolder(QStringLiteral("mouse")) + page->CurrentProfileId() + ".Json");

    // The frame timer steps the preview into the records, then paints the spots.
    ASSERT_TRUE(RunUntil([&] {
        // Stepped in every round, so the check does not wait on the frame timer alone. The loop
        // ends once record 0 has a non-zero brightness.
        page->StepPreview();
        return page->GetKeyColour(0).brightness != 0;
    }));
    // Sending a frame copies the records onto the spots, so spot 0's alpha must equal record 0's
    // brightness.
    page->SendLightFrame();
    const LightColour c = page->GetKeyColour(0);
    EXPECT_EQ(page->PreviewSpot(0)->GetLightAlpha(), c.brightness);
}

TEST_F(MousePageTest, WritingAProfileReachesTheMouse) {
    ConnectCable();
    page->OnInitialRead();
    ASSERT_TRUE(page->SettleDeviceWork());
    // Stage 0 gets a new DPI and red value and is made active. These are profile edits only, until
    // WriteProfileToDevice.
    std::vector<DpiStage> stages = page->Profile().GetDpiStages();
    ASSERT_FALSE(stages.empty());
    stages[0].dpiX = 1600;
    stages[0].red = 0x12;
    page->Profile().SetDpiStages(stages);
    page->Profile().SetActiveStage(0);
    std::vector<KeyListEntry> keys = page->KeyListCopy();
    ASSERT_EQ(keys.size(), 11u);
    // The entry is applied to the key selected just before. Selecting -1 ends editing, and
    // RepaintKeyMarks then marks key 0 alone as modified.
    page->SelectKeyForEditing(0);
    KeyListEntry left = keys[0];
    // Packed 0x100200 yields the key table's first three bytes, 0x10 0x02 0x00, checked at the
    // end.
    left.current = KeyAssignment::FromPacked(0, 0x100200); // left button clicks right
    ASSERT_TRUE(page->SetSelectedKeyEntry(left));
    page->SelectKeyForEditing(-1);
    page->RepaintKeyMarks();
    EXPECT_EQ(MousePage::KeyMarkOf(page->KeyButton(0)), MousePage::KeyMark::Modified);
    EXPECT_EQ(MousePage::KeyMarkOf(page->KeyButton(1)), MousePage::KeyMark::Normal);

    // One performance block write, no macro writes and one key write are reported for this
    // profile.
    const MouseProtocol::ProfileWriteResult result = page->WriteProfileToDevice();
    EXPECT_EQ(result.performance, 1);
    EXPECT_EQ(result.macros, 0);
    EXPECT_TRUE(result.keysAttempted);
    EXPECT_EQ(result.keys, 1);
    ASSERT_TRUE(page->SettleDeviceWork());
    // After the work settles, no write is owed to the mouse.
    EXPECT_FALSE(page->Protocol().OutOfStep());

    // The first 80 bytes of the mouse's memory, from address 0. Stage i starts at byte 14 + 9 i,
    // and the stage's byte 0 is its enable flag.
    const std::vector<BYTE> block = SimBytes("read mouse 0 80");
    ASSERT_EQ(block.size(), 80u);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[12], 0);           // active stage
    EXPECT_EQ(block[14], 1);           // stage 0 enabled
    EXPECT_EQ(block[16], 1600 & 0xFF); // DPI X low
    EXPECT_EQ(block[17], 1600 >> 8);
    EXPECT_EQ(block[18], 1600 & 0xFF); // X again where Y would go
    EXPECT_EQ(block[20], 0x12);
    EXPECT_EQ(block[79], 0x66);
    // The key table is 33 bytes, which is 11 buttons at 3 bytes each.
    const std::vector<BYTE> table = SimBytes("keys mouse");
    ASSERT_EQ(table.size(), 33u);
    EXPECT_EQ((std::vector<BYTE>(table.begin(), table.begin() + 3)),
              (std::vector<BYTE>{0x10, 0x02, 0x00}));
}

// An effect index is turned into a code through ModeCodes. Any index past the twelve entries sends
// the code of effect 0.
TEST_F(MousePageTest, ModeIndexBeyondTheListSendsEffectZerosCode) {
    ConnectCable();
    page->OnInitialRead();
    ASSERT_TRUE(page->SettleDeviceWork());
    struct Case {
        BYTE selectItem;
        BYTE code;
    };
    // 11 maps to 11 and 10 to 0 straight from the list. Both 12 and 200 fall beyond it, so they
    // send ModeCodes[0], which is 1.
    for (const Case c : {Case{11, 11}, Case{10, 0}, Case{12, 1}, Case{200, 1}}) {
        LightInfo info = page->Profile().GetLightInfo();
        info.mode = c.selectItem;
        page->SetLightParams(info.ToWords());
        // The profile keeps the raw index, even when it is out of range. Only the code sent to the
        // mouse is mapped.
        EXPECT_EQ(page->Profile().GetLightInfo().mode, c.selectItem);
        ASSERT_EQ(page->WriteLighting(0), 1);
        ASSERT_TRUE(page->SettleDeviceWork());
        // Address 1 of the mouse holds the lighting code just written.
        EXPECT_EQ(SimBytes("read mouse 1 1"), std::vector<BYTE>{c.code}) << int(c.selectItem);
    }
}

TEST_F(MousePageTest, EventsAreHandledOnTheUiThread) {
    ConnectCable();
    page->OnInitialRead();
    ASSERT_TRUE(page->SettleDeviceWork());
    // Collection 3 is opened as the event interface, next to the command channel on collection 4.
    ASSERT_TRUE(page->OpenEventInterface(DEVICE_KIND_MOUSE, FindPath(false, 3)));

    // A DPI change on the mouse: the page re-reads the block (timer 1002 without a list item).
    const int refreshes = page->PanelRefreshCount();
    // Address 0x0c is block byte 12, the active stage. It is changed on the mouse before the event
    // announces it.
    ASSERT_EQ(sim.command("write mouse 0x0c 01"), "ok");
    ASSERT_EQ(sim.command("event mouse cable 0x0401"), "ok");
    // The event is handled on the UI thread, so RunUntil must spin the event loop until the panel
    // refresh happens.
    ASSERT_TRUE(RunUntil([&] { return page->PanelRefreshCount() > refreshes; }));
    EXPECT_EQ(page->Profile().GetActiveStage(), 1);

    // A profile event: index from the code, factory profile reloaded.
    ASSERT_EQ(sim.command("event mouse cable 0x0405"), "ok");
    ASSERT_TRUE(RunUntil([&] { return page->Protocol().ProfileIndex() == 5; }));
}

TEST_F(MousePageTest, DestroyingThePageEndsEveryThreadPromptly) {
    ConnectCable();
    // The receiver is plugged too, so two event readers run at the same time.
    ASSERT_EQ(sim.command("plug mouse receiver"), "ok");
    page->OnInitialRead();
    ASSERT_TRUE(page->SettleDeviceWork());
    ASSERT_TRUE(page->OpenEventInterface(DEVICE_KIND_MOUSE, FindPath(false, 3)));
    ASSERT_TRUE(page->OpenEventInterface(DEVICE_KIND_MOUSE_RECEIVER, FindPath(true, 3)));
    ASSERT_TRUE(page->Logic().EventReader(DEVICE_KIND_MOUSE)->IsRunning());
    ASSERT_TRUE(page->Logic().EventReader(DEVICE_KIND_MOUSE_RECEIVER)->IsRunning());
    ASSERT_TRUE(page->Logic().Preview().IsRunning());
    QThread::msleep(50); // the readers are blocked in their reads; the mouse stays silent

    // Created right before the deletion. The counts below are taken from what it gathered.
    DebugLines lines;
    QElapsedTimer timer;
    timer.start();
    delete page;
    page = nullptr;
    EXPECT_LT(timer.elapsed(), 450); // well inside the readers' 500 ms wait
    // No line containing "超时" may appear.
    EXPECT_EQ(lines.Count(QStringLiteral("超时")), 0);
    // The two readers; the preview has no thread of its own.
    EXPECT_EQ(lines.Count(QStringLiteral("线程退出：：对象处于激发状态")), 2);
    // Two lines of this text and one of the next are expected during the deletion.
    EXPECT_EQ(lines.Count(QStringLiteral("MS 设备同步线程设定退出")), 2);
    EXPECT_EQ(lines.Count(QStringLiteral("MS灯光线程设定退出")), 1);
}

TEST_F(MousePageTest, ReceiverWithTheMouseOffSendsOnlyLinkQueries) {
    ASSERT_EQ(sim.command("plug mouse receiver"), "ok");
    ASSERT_EQ(sim.command("link mouse off"), "ok");
    tivrel::CommandChannel& channel = page->Channel();
    // The receiver's command collection is opened, and interface 2 selects the receiver path.
    ASSERT_TRUE(channel.ReceiverInterface().Open(FindPath(true, 4), true, true, true, false));
    channel.SetOpen(true);
    channel.SelectInterface(2);
    std::vector<bool> heard;
    // Captures heard by reference and records each link change the page reports. The vector lives
    // to the end of the test.
    page->SetLinkListener([&heard](bool up) { heard.push_back(up); });
    EXPECT_FALSE(page->IsLinkUp());
    // A status poll, a key table read and a lighting write, all issued while the link is down.
    page->PollStatus();
    page->ReadKeyTable();
    page->WriteLighting(0);
    ASSERT_TRUE(page->SettleDeviceWork());
    EXPECT_FALSE(page->IsLinkUp());
    // No key table arrives, the lighting write stays owed, and address 0 still holds 0, so nothing
    // was written.
    EXPECT_FALSE(page->Protocol().HasKeyTable());
    EXPECT_TRUE(page->Protocol().OutOfStep()); // the write is owed
    EXPECT_EQ(SimBytes("read mouse 0 1"), std::vector<BYTE>{0});
    // The page reports no change while the link stays down.
    EXPECT_TRUE(heard.empty());

    // The answer comes through the worker: the page hears of the change once.
    ASSERT_EQ(sim.command("link mouse on"), "ok");
    // The return value is ignored. The call only starts a link query, and the worker delivers its
    // answer during the next settle.
    page->IsLinkUp();
    ASSERT_TRUE(page->SettleDeviceWork());
    EXPECT_TRUE(page->IsLinkUp());
    // Settled again before checking the listener, which must have heard exactly one change, to up.
    ASSERT_TRUE(page->SettleDeviceWork());
    EXPECT_EQ(heard, std::vector<bool>{true});
}

} // namespace
