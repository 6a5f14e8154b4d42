// The mouse page built from its skin layout, driven as a user would against the
// simulated mouse: DPI stages, the active stage, colours, report rates and pointer
// values reach the profile file and, where they belong there, the mouse's memory.

#include "device/HidDevice.h"
#include "mouse/MouseFamily.h"
#include "mouse/MousePage.h"
#include "platform/DesktopPointer.h"
#include "profile/DataFolders.h"
#include "profile/JsonFile.h"
#include "sim/Simulator.h"
#include "support/ProgramControls.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/SubLayoutFactory.h"
#include "uikit/CControlFactory.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CEditUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CSliderUI.h"
#include "uikit/CTabLayoutUI.h"
#include "uikit/UiTestDriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Command byte, at request offset 3, that BlockWrites counts as a data write.
constexpr BYTE kWriteData = 0x06;
// Stage 4, for example, starts at 14 + 36 = 50, and its colour bytes are 56 to 58.
constexpr std::size_t kStageBytes = 14; // stage i at 14 + 9 i
constexpr std::size_t kStageSize = 9;

// The main window's routing of the page's notifications: the mouse family's rows.
class Router : public INotifyUI {
public:
    // Looks the notification up among the mouse family's routes by type and sender name.
    // FindPageRoute fills index for the handler. Nothing happens and nothing is counted when no
    // route matches or no page is set yet.
    void Notify(TNotifyUI& msg) override {
        const QString name = msg.pSender ? msg.pSender->GetName() : QString();
        int index = 0;
        const PageRoute* route = FindPageRoute(MouseFamily(), msg.sType, name, &index);
        if (!route || !page)
            return;
        route->handler(*page, msg, index, PageRouteContext{});
        ++routed;
        // DPI_slider_2 counts here, while DPI_color_option_4 does not.
        if (name.startsWith(QLatin1String("DPI_")) && !name.contains(QLatin1String("color")))
            ++dpiChanges;
    }

    MousePage* page = nullptr;
    int routed = 0;
    int dpiChanges = 0; // notifications that save and send
};

// Builds the page from the skin's mousedevice.xml, with its resources and English language texts.
// The simulator's per-request log is kept, so the tests can count the block writes they cause.
class PerformancePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simDir.isValid());
        ASSERT_TRUE(dataDir.isValid());
        std::string error;
        ASSERT_TRUE(sim.start(simDir.path().toStdString(), &error)) << error;
        // Lines are appended under logMutex, the same lock BlockWrites and ClearLog take to read
        // or clear the log.
        sim.setLogSink([this](const std::string& line) {
            const std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        // Turns on the simulator's mouse log that BlockWrites parses.
        ASSERT_EQ(sim.command("log mouse on"), "ok");
        HidDevice::SetDeviceRoot(simDir.path());
        SetDataHomeOverride(dataDir.path());
        SetDefaultDataFolderOverride(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/"));
        // Resource path, resources and English texts are loaded before the layout is built. Later
        // tests compare English strings such as "Left button".
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
        CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
        CResourceManager::GetInstance()->LoadLanguage(QStringLiteral("lan_en.xml"));
        RegisterProgramControls();

        window.resize(788, 560);
        manager.Init(&window);
        // The router is added before the layout is built, so every notification from the page's
        // controls goes through it.
        manager.AddNotifier(&router);
        SubLayoutFactory controls(&manager);
        CDialogBuilder builder;
        CControlUI* root = builder.Create(QStringLiteral("XML\\DeviceXml\\mousedevice.xml"), {},
                                          &controls, &manager);
        ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage().toStdString();
        manager.AttachDialog(root);
        page = qobject_cast<MousePage*>(root);
        ASSERT_NE(page, nullptr);
        // Set only after the cast succeeded. Notify ignores messages while page is null.
        router.page = page;

        const DevicePagePreset& preset = kDevicePagePresets[0];
        page->SetPageLayoutFile(QString::fromLatin1(preset.pageLayoutFile));
        page->SetKeyCount(preset.keyCount);
        page->SetLightCount(preset.lightCount);
        page->SetFamilyIndex(0);
        // Unlike the page test, no status poll or mouse value is set here.
        page->SetDeviceFolderName(QStringLiteral("mouse"));
        page->BindCatalogRow(DeviceCatalog()[4]);
        page->SetPageNumber(1);
        page->BuildKeyMaps();
        // Shown after configuration. The first-read test depends on clicks that arrive between
        // this showing and the end of the first read.
        window.show();
    }

    void TearDown() override {
        // The colour chooser is set through a static call, so it outlives the test and is reset
        // here. The router is removed before the page is deleted, so no notification is routed to
        // a deleted page.
        MousePerformancePanel::SetColourChooser({});
        manager.RemoveNotifier(&router);
        delete page;
        page = nullptr;
        sim.stop();
        HidDevice::SetDeviceRoot(QString());
        SetDataHomeOverride(QString());
        SetDefaultDataFolderOverride(QString());
    }

    // Same search as in the page test, but fixed to command collection 4.
    QString FindPath(bool receiver) {
        HidDevice lister;
        lister.Enumerate();
        const WORD product = receiver ? 0x2261 : 0x222E;
        for (const QString& path : lister.Paths()) {
            const HidPathInfo info = HidDevice::ParsePath(path);
            if (info.productId == product && info.interfaceNumber == 1 &&
                info.collectionNumber == 4)
                return path;
        }
        return {};
    }

    // Plugs the mouse and opens the page's channel on that path.
    void Connect(bool receiver = false) {
        // The receiver selects interface 2 and the cable interface 1, and the chosen device is
        // opened under the transfer lock.
        ASSERT_EQ(sim.command(receiver ? "plug mouse receiver" : "plug mouse cable"), "ok");
        const QString path = FindPath(receiver);
        ASSERT_FALSE(path.isEmpty());
        tivrel::CommandChannel& channel = page->Channel();
        HidDevice& device = receiver ? channel.ReceiverInterface() : channel.CableInterface();
        {
            const std::lock_guard lock(channel.TransferLock());
            ASSERT_TRUE(device.Open(path, true, true, true, false));
        }
        channel.SetOpen(true);
        channel.SelectInterface(receiver ? 2 : 1);
    }
    // ... and reads the mouse.
    void ConnectAndRead(bool receiver = false) {
        Connect(receiver);
        page->OnInitialRead();
        ASSERT_TRUE(page->SettleDeviceWork());
        // The log is cleared after the read, so the counts in each test cover only the writes its
        // own actions cause.
        ClearLog();
    }

    // Settles first so pending writes reach the mouse before its memory is read. The EXPECT lets a
    // failed settle still read the block.
    std::vector<BYTE> Block() {
        EXPECT_TRUE(page->SettleDeviceWork());
        const std::string hex = sim.command("read mouse 0 80");
        std::vector<BYTE> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }
    // Little-endian word at the stage's bytes 2 and 3. For stage 2 that is bytes 34 and 35; 1800 =
    // 0x0708 is stored as 0x08, 0x07.
    static WORD BlockDpi(const std::vector<BYTE>& block, int stage) {
        const std::size_t at = kStageBytes + kStageSize * static_cast<std::size_t>(stage);
        return static_cast<WORD>(block[at + 2] | block[at + 3] << 8);
    }

    // Performance blocks written since the last ClearLog (first chunk at address 0).
    int BlockWrites() {
        EXPECT_TRUE(page->SettleDeviceWork());
        const std::lock_guard lock(logMutex);
        int writes = 0;
        for (const std::string& line : log) {
            // Each line is read as a prefix, a space, then the request in hex, capped at 64 bytes.
            // A line without a space gives npos + 1 == 0, so the whole line is parsed.
            const std::string request = line.substr(line.find(' ') + 1, 128);
            const auto byte = [&](int i) {
                return std::stoul(request.substr(2 * i, 2), nullptr, 16);
            };
            // Byte 3 is the write command and bytes 5 and 6 are zero only for the chunk at address
            // 0. A block sent in several chunks therefore counts once.
            if (byte(3) == kWriteData && byte(5) == 0 && byte(6) == 0)
                ++writes;
        }
        return writes;
    }
    void ClearLog() {
        const std::lock_guard lock(logMutex);
        log.clear();
        // The router's DPI count is reset together with the log, so both counts start anew for
        // each case.
        router.dpiChanges = 0;
    }

    // Reads the profile file fresh on every call, so it shows what was saved, not the in-memory
    // profile.
    Json::Value Section() { return ReadJsonFile(page->GetProfilePath())["Device"][0]; }
    Json::Value FileStage(int n) { return Section()["DPIStages"]["StageDPIs"][n]; }

    void ChooseReportRate(bool receiver);

    // Finds a control by name, or by prefix and number: ("DPI_edit_", 4) finds "DPI_edit_4".
    template <class T> T* Control(const QString& name) { return ui.FindAs<T>(name); }
    template <class T> T* Control(const char* prefix, int n) {
        return ui.FindAs<T>(QString::fromLatin1(prefix) + QString::number(n));
    }
    // A disabled enable box means that stage cannot be switched off.
    bool EnableBoxUsable(int n) { return Control<COptionUI>("DPI_enable_check_", n)->IsEnabled(); }

    QTemporaryDir simDir;
    QTemporaryDir dataDir;
    tivrel::sim::Simulator sim;
    std::mutex logMutex;
    std::vector<std::string> log;
    QWidget window;
    CPaintManagerUI manager;
    Router router;
    // Constructed with the manager's address, and declared after it, so it is destroyed first.
    UiTestDriver ui{&manager};
    MousePage* page = nullptr;
};

// Case by case, a drag to 1650 stores 1800 and a drag to 7150 stores 7200, while 600 stays 600.
// Slider, edit, both file axes and the mouse's block must all agree.
TEST_F(PerformancePanelTest, SliderValuesAreRoundedStoredAndSentTwice) {
    ConnectAndRead();
    struct Case {
        int stage;
        int dragTo;
        int stored;
    };
    for (const Case c : {Case{2, 1650, 1800}, Case{3, 7150, 7200}, Case{0, 600, 600}}) {
        ClearLog();
        ASSERT_TRUE(ui.DragSlider(QStringLiteral("DPI_slider_%1").arg(c.stage), c.dragTo));
        ASSERT_GT(router.dpiChanges, 0);
        EXPECT_EQ(Control<CSliderUI>("DPI_slider_", c.stage)->GetValue(), c.stored);
        EXPECT_EQ(Control<CEditUI>("DPI_edit_", c.stage)->GetText(), QString::number(c.stored));
        EXPECT_EQ(FileStage(c.stage)["StageDPIX"].asInt(), c.stored) << c.dragTo;
        EXPECT_EQ(FileStage(c.stage)["StageDPIY"].asInt(), c.stored);
        EXPECT_EQ(BlockDpi(Block(), c.stage), c.stored);
        // The block goes twice; a newer step replaces one still waiting.
        EXPECT_EQ(BlockWrites() % 2, 0) << c.dragTo;
        EXPECT_GE(BlockWrites(), 2) << c.dragTo;
        EXPECT_LE(BlockWrites(), 2 * router.dpiChanges) << c.dragTo;
    }
}

// A typed "650" is stored as 800, "10000" is held to the 7200 maximum, and an empty entry falls to
// the 600 minimum.
TEST_F(PerformancePanelTest, TypedValuesAreRoundedStoredAndSentTwice) {
    ConnectAndRead();
    struct Case {
        const char* typed;
        int stored;
    };
    for (const Case c : {Case{"650", 800}, Case{"10000", 7200}, Case{"", 600}}) {
        ClearLog();
        auto* edit = Control<CEditUI>("DPI_edit_", 4);
        // Cleared first, so the typed text replaces the value the edit showed.
        edit->SetText(QString());
        ASSERT_TRUE(ui.TypeText(QStringLiteral("DPI_edit_4"), QString::fromLatin1(c.typed)));
        // Losing focus commits the text, which gives exactly one DPI notification and so two block
        // writes.
        ASSERT_TRUE(ui.FocusOut(QStringLiteral("DPI_edit_4")));
        EXPECT_EQ(router.dpiChanges, 1) << c.typed;
        EXPECT_EQ(edit->GetText(), QString::number(c.stored));
        EXPECT_EQ(Control<CSliderUI>("DPI_slider_", 4)->GetValue(), c.stored);
        EXPECT_EQ(FileStage(4)["StageDPIX"].asInt(), c.stored) << c.typed;
        EXPECT_EQ(BlockDpi(Block(), 4), c.stored) << c.typed;
        EXPECT_EQ(BlockWrites(), 2);
    }
}

TEST_F(PerformancePanelTest, LastEnabledStageAndActiveStageCannotBeSwitchedOff) {
    ConnectAndRead();
    const int active = page->Profile().GetActiveStage();
    ASSERT_EQ(active, 1); // the mouse's own stage (block byte 12)
    // The active stage's box is locked from the start, before any other stage is switched off.
    EXPECT_FALSE(EnableBoxUsable(active));
    // Every other stage is switched off in turn. After the loop only the active stage remains on,
    // and it is still locked.
    for (int n = 0; n < 7; ++n) {
        if (n == active)
            continue;
        ASSERT_TRUE(ui.Click(QStringLiteral("DPI_enable_check_%1").arg(n))) << n;
        EXPECT_FALSE(Control<COptionUI>("DPI_enable_check_", n)->IsSelected());
        EXPECT_FALSE(Control<CControlUI>("DPI_layout_", n)->IsEnabled());
        EXPECT_EQ(FileStage(n)["StageActive"].asInt(), 0);
        // The stage's first block byte is its enable flag.
        EXPECT_EQ(Block()[kStageBytes + kStageSize * static_cast<std::size_t>(n)], 0) << n;
    }
    EXPECT_TRUE(Control<COptionUI>("DPI_enable_check_", active)->IsSelected());
    EXPECT_FALSE(EnableBoxUsable(active));

    // Back on: every box is usable again, the active stage's excepted.
    ASSERT_TRUE(ui.Click(QStringLiteral("DPI_enable_check_5")));
    EXPECT_TRUE(Control<CControlUI>("DPI_layout_", 5)->IsEnabled());
    EXPECT_EQ(FileStage(5)["StageActive"].asInt(), 1);
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(EnableBoxUsable(n), n != active) << n;
}

TEST_F(PerformancePanelTest, LoneEnabledStageIsLockedEvenWhenNotActive) {
    // A profile where the mouse reports stage 1 in use but only stage 4 is on.
    ConnectAndRead();
    std::vector<DpiStage> stages = page->Profile().GetDpiStages();
    for (std::size_t i = 0; i < stages.size(); ++i)
        stages[i].active = i == 4 ? 1 : 0;
    page->Profile().SetDpiStages(stages);
    // The panel is refreshed after the direct profile change, so the boxes reflect it. The lone
    // enabled stage 4 and the active stage 1 are both locked, while stage 0, which is off, can be
    // switched on.
    page->RefreshPanels();
    EXPECT_FALSE(EnableBoxUsable(4));
    EXPECT_FALSE(EnableBoxUsable(1));
    EXPECT_TRUE(EnableBoxUsable(0));
}

TEST_F(PerformancePanelTest, SelectingAStageMakesItActiveEverywhere) {
    ConnectAndRead();
    ASSERT_TRUE(ui.Click(QStringLiteral("DPI_select_check_3")));
    EXPECT_EQ(page->Profile().GetActiveStage(), 3);
    EXPECT_EQ(Section()["DPIStages"]["StageActive"].asInt(), 3);
    // Block byte 12 is the active stage. Selecting a stage sends the block twice, like a DPI
    // change.
    EXPECT_EQ(Block()[12], 3);
    EXPECT_EQ(BlockWrites(), 2);
    for (int n = 0; n < 7; ++n) {
        const bool active = n == 3;
        EXPECT_EQ(Control<COptionUI>("DPI_select_check_", n)->IsSelected(), active) << n;
        // Only the active stage's slider shows the active thumb image.
        EXPECT_EQ(MousePerformancePanel::ThumbImage(Control<CSliderUI>("DPI_slider_", n)),
                  QLatin1String(active ? MousePerformancePanel::kActiveThumb
                                       : MousePerformancePanel::kOtherThumb))
            << n;
        EXPECT_EQ(EnableBoxUsable(n), !active) << n;
    }
    // The stages keep their values.
    EXPECT_EQ(FileStage(2)["StageDPIX"].asInt(), 1600);
}

TEST_F(PerformancePanelTest, ChangingAStageBeyondAShortListAddsEmptyStages) {
    // The page's profile holds three stages.
    Json::Value file = ReadJsonFile(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/mouse.Json"));
    Json::Value& list = file["Device"][0]["DPIStages"]["StageDPIs"];
    list.resize(3);
    ASSERT_TRUE(WriteJsonFile(page->GetProfilePath(), file));
    ConnectAndRead();
    ASSERT_EQ(page->Profile().GetDpiStages().size(), 3u);
    EXPECT_FALSE(Control<CControlUI>("DPI_layout_", 5)->IsEnabled()); // absent: shown off

    // Changing stage 5 grows the list to six stages. Stages 3 and 4 are filled with default
    // DpiStage values, and only stage 5 gets 2000.
    ASSERT_TRUE(ui.DragSlider(QStringLiteral("DPI_slider_5"), 2000));
    const std::vector<DpiStage> stages = page->Profile().GetDpiStages();
    ASSERT_EQ(stages.size(), 6u);
    EXPECT_EQ(stages[3], DpiStage{});
    EXPECT_EQ(stages[4], DpiStage{});
    EXPECT_EQ(stages[5].dpiX, 2000);
    EXPECT_EQ(Section()["DPIStages"]["StageDPIs"].size(), 6u);
    EXPECT_EQ(FileStage(4)["StageDPIX"].asInt(), 0);
    const std::vector<BYTE> block = Block();
    // All nine block bytes of the filled stages are zero, their enable flags included.
    for (const int n : {3, 4})
        for (std::size_t i = 0; i < kStageSize; ++i)
            EXPECT_EQ(block[kStageBytes + kStageSize * static_cast<std::size_t>(n) + i], 0);
    EXPECT_EQ(BlockDpi(block, 5), 2000);
}

// Option 2 chosen on one path: only that path's index changes, in the file and the mouse.
void PerformancePanelTest::ChooseReportRate(bool receiver) {
    ConnectAndRead(receiver);
    const Json::Value before = Section()["ReportStages"];
    ASSERT_EQ(before["StageActive"].asInt(), 3);
    ASSERT_EQ(before["StageActive24G"].asInt(), 3);
    EXPECT_TRUE(Control<COptionUI>("polling_rate_option_", 3)->IsSelected());

    ASSERT_TRUE(ui.Click(QStringLiteral("polling_rate_option_2")));
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(Control<COptionUI>("polling_rate_option_", n)->IsSelected(), n == 2);
    const Json::Value after = Section()["ReportStages"];
    EXPECT_EQ(after["StageActive24G"].asInt(), receiver ? 2 : 3);
    EXPECT_EQ(after["StageActive"].asInt(), receiver ? 3 : 2);
    const std::vector<BYTE> block = Block();
    EXPECT_EQ(block[77], receiver ? 2 : 3);
    EXPECT_EQ(block[11], receiver ? 3 : 2);
    // A report-rate change sends the block once, unlike a DPI change.
    EXPECT_EQ(BlockWrites(), 1);
}

// A click between the window's first showing and the first read of the mouse: the
// profile on disk and the mouse stay as they were, the control shows the profile's
// value, and once the read is in the same click goes through.
TEST_F(PerformancePanelTest, NothingIsSavedOrSentBeforeTheMouseIsRead) {
    Connect();
    // The added latency keeps the first read under way while the checks below run.
    ASSERT_EQ(sim.command("fault mouse latency 150"), "ok"); // the read is under way
    page->OnInitialRead();
    // Snapshot of the profile file's bytes while the read is pending. If the file cannot be
    // opened, the snapshot is an empty QByteArray.
    const QByteArray before = [&] {
        QFile file(page->GetProfilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_FALSE(Control<COptionUI>("polling_rate_option_", 0)->IsEnabled());
    EXPECT_FALSE(Control<CSliderUI>("DPI_slider_", 2)->IsEnabled());
    page->OnPollingRateClicked(0); // as a click that slipped through would
    page->OnDpiSliderChanged(2);
    // The control still shows option 3, the profile's value, not the option clicked.
    EXPECT_TRUE(Control<COptionUI>("polling_rate_option_", 3)->IsSelected());
    ASSERT_TRUE(page->SettleDeviceWork());
    // The fault is cleared only after the work settled, and the file must match the snapshot byte
    // for byte.
    ASSERT_EQ(sim.command("fault mouse clear"), "ok");
    QFile file(page->GetProfilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(BlockWrites(), 0);
    // Byte 11 is still the mouse's own rate, not option 0's value.
    EXPECT_NE(Block()[11], 0); // the mouse keeps its rate

    // Once the read is in, the same option is enabled, and the click writes 0 to both the file and
    // byte 11.
    EXPECT_TRUE(Control<COptionUI>("polling_rate_option_", 0)->IsEnabled());
    ClearLog();
    ASSERT_TRUE(ui.Click(QStringLiteral("polling_rate_option_0")));
    EXPECT_EQ(Block()[11], 0);
    EXPECT_EQ(Section()["ReportStages"]["StageActive"].asInt(), 0);
}

TEST_F(PerformancePanelTest, ReportRateOnTheReceiverChangesOnlyTheReceiverIndex) {
    // Receiver path: only byte 77 and StageActive24G change.
    ChooseReportRate(true);
}

TEST_F(PerformancePanelTest, ReportRateOnTheCableChangesOnlyTheCableIndex) {
    // Cable path: only byte 11 and StageActive change.
    ChooseReportRate(false);
}

TEST_F(PerformancePanelTest, ColourChooserSetsTheStageColour) {
    ConnectAndRead();
    auto* button = Control<CControlUI>("DPI_color_option_", 4);
    QColor offered;
    bool accept = false;
    // Records the colour offered, always fills chosen with 0x123456 and returns accept. While
    // accept is false, the page must ignore chosen.
    MousePerformancePanel::SetColourChooser([&](QWidget*, QColor initial, QColor* chosen) {
        offered = initial;
        *chosen = QColor(0x12, 0x34, 0x56);
        return accept;
    });
    const UIColor shown = button->GetBkColor();

    ASSERT_TRUE(ui.Click(QStringLiteral("DPI_color_option_4"))); // cancelled
    // The chooser is offered the button's current background in ARGB form.
    EXPECT_EQ(offered.rgba(), shown);
    EXPECT_EQ(button->GetBkColor(), shown);
    EXPECT_EQ(BlockWrites(), 0);

    accept = true;
    ASSERT_TRUE(ui.Click(QStringLiteral("DPI_color_option_4")));
    // The chosen RGB with opaque alpha becomes the button's background.
    EXPECT_EQ(button->GetBkColor(), 0xFF123456u);
    EXPECT_EQ(FileStage(4)["StageColorR"].asInt(), 0x12);
    EXPECT_EQ(FileStage(4)["StageColorG"].asInt(), 0x34);
    EXPECT_EQ(FileStage(4)["StageColorB"].asInt(), 0x56);
    // Stage 4 starts at 50, so its colour bytes are 56 to 58. Choosing a colour sends the block
    // once.
    const std::size_t at = kStageBytes + kStageSize * 4;
    const std::vector<BYTE> block = Block();
    EXPECT_EQ((std::vector<BYTE>(block.begin() + at + 6, block.begin() + at + 9)),
              (std::vector<BYTE>{0x12, 0x34, 0x56}));
    EXPECT_EQ(BlockWrites(), 1);
}

TEST_F(PerformancePanelTest, RefreshShowsStagesRatesAndTheKeySummary) {
    ConnectAndRead();
    const std::vector<DpiStage> stages = page->Profile().GetDpiStages();
    ASSERT_EQ(stages.size(), 7u);
    for (int n = 0; n < 7; ++n) {
        const DpiStage& s = stages[static_cast<std::size_t>(n)];
        EXPECT_EQ(Control<CSliderUI>("DPI_slider_", n)->GetValue(), s.dpiX) << n;
        EXPECT_EQ(Control<CEditUI>("DPI_edit_", n)->GetText(), QString::number(s.dpiX));
        // Expected background: opaque alpha, then red, green and blue. With 0x12, 0x34 and 0x56
        // that gives 0xFF123456.
        EXPECT_EQ(Control<CControlUI>("DPI_color_option_", n)->GetBkColor(),
                  0xFF000000u | UIColor{s.red} << 16 | UIColor{s.green} << 8 | s.blue);
    }

    auto* list = Control<CListUI>("device_setkeyinfo_list");
    // The key list has one row per button, in button order. Each row's first item shows the title
    // and its second the text.
    ASSERT_EQ(list->GetCount(), 11);
    struct Case {
        int button;
        const char* title;
        const char* text;
    };
    for (const Case c : {Case{0, "Left button", "Left button"}, Case{5, "DPI up", "DPI up"},
                         Case{8, "Game mode", "Game mode"}, Case{10, "Fire key", "Fire key"}}) {
        CControlUI* key = page->KeyButton(c.button);
        EXPECT_EQ(MouseKeySummary::UserToolTitle(key), QLatin1String(c.title));
        EXPECT_EQ(MouseKeySummary::UserToolText(key), QLatin1String(c.text));
        auto* row = qobject_cast<CContainerUI*>(list->GetItemAt(c.button));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->IsVisible());
        EXPECT_EQ(row->GetItemAt(0)->GetText(), QLatin1String(c.title));
        EXPECT_EQ(row->GetItemAt(1)->GetText(), QLatin1String(c.text));
    }
    // A button whose function no table knows.
    std::vector<KeyListEntry> keys = page->KeyListCopy();
    // 0xEE0000 is a value no table knows, so the button's summary must read "Disabled".
    keys[1].current = KeyAssignment::FromPacked(1, 0xEE0000);
    // The stored list is what RefreshKeySummary rebuilds the summary from.
    page->StoreKeyList(keys);
    page->RefreshKeySummary();
    EXPECT_EQ(MouseKeySummary::UserToolText(page->KeyButton(1)), QLatin1String("Disabled"));
    EXPECT_EQ(MouseKeySummary::UserToolTitle(page->LogoSpot()), QLatin1String("Logo"));
    // The logo spot's summary is titled "Logo" and its text starts with a "Lighting" line.
    EXPECT_TRUE(MouseKeySummary::UserToolText(page->LogoSpot()).startsWith("Lighting\n"));
}

// A desktop that has the settings given and records what it is told.
class FakeDesktop : public DesktopPointer {
public:
    // Keeps the capabilities and values to report. applied points to the test's vector, which must
    // outlive the fake. Apply always succeeds and appends what it was given.
    FakeDesktop(PointerCapabilities can, PointerValues values, std::vector<PointerValues>* applied)
        : m_can(std::move(can)), m_values(values), m_applied(applied) {}
    // Reports GNOME whatever capabilities it was given.
    DesktopKind Kind() const override { return DesktopKind::Gnome; }
    PointerCapabilities Capabilities() const override { return m_can; }
    PointerValues Read() override { return m_values; }
    bool Apply(const PointerValues& values) override {
        m_applied->push_back(values);
        return true;
    }

private:
    PointerCapabilities m_can;
    PointerValues m_values;
    std::vector<PointerValues>* m_applied;
};

TEST_F(PerformancePanelTest, PointerValuesGoToTheProfileAndTheDesktop) {
    ConnectAndRead();
    std::vector<PointerValues> applied;
    // The page takes the fake through unique_ptr. Refresh then shows the fake's values in the
    // controls.
    page->Performance().SetDesktopPointer(std::make_unique<FakeDesktop>(
        PointerCapabilities{true, true, true, true, true, {}}, PointerValues{}, &applied));
    page->Performance().Refresh();
    ASSERT_TRUE(ui.DragSlider(QStringLiteral("pointer_speed_slider"), 14));
    ASSERT_TRUE(ui.Click(QStringLiteral("pointer_precision_check"))); // on in the layout: off
    ASSERT_TRUE(ui.DragSlider(QStringLiteral("double_click_slider"), 700));
    ASSERT_TRUE(ui.Click(QStringLiteral("scrolls_page_check")));
    Json::Value system = Section()["SystemStages"];
    EXPECT_EQ(system["MouseSpeed"].asInt(), 14);
    EXPECT_EQ(system["PointerPrecision"].asInt(), 0);
    EXPECT_EQ(system["DoubleClickTime"].asInt(), 700);
    EXPECT_EQ(system["ScorllPage"].asInt(), 1);
    // The wheel-lines value stays 3 while only the page flag changes.
    EXPECT_EQ(system["WheelScorlllinse"].asInt(), 3);

    // Choosing lines per notch ends scrolling by pages.
    ASSERT_TRUE(ui.DragSlider(QStringLiteral("scroll_speed_slider"), 6));
    system = Section()["SystemStages"];
    EXPECT_EQ(system["ScorllPage"].asInt(), 0);
    EXPECT_EQ(system["WheelScorlllinse"].asInt(), 6);
    EXPECT_FALSE(Control<COptionUI>("scrolls_page_check")->IsSelected());
    EXPECT_EQ(BlockWrites(), 0); // the mouse is not told

    // The desktop heard each change as it came.
    ASSERT_EQ(applied.size(), 5u);
    EXPECT_EQ(applied[0].speed, 14);
    EXPECT_EQ(applied[1].precision, false);
    EXPECT_EQ(applied[2].doubleClick, 700);
    EXPECT_EQ(applied[3].scrollPage, true);
    EXPECT_EQ(applied[4].wheelLines, 6);
    EXPECT_EQ(applied[4].scrollPage, false);
}

TEST_F(PerformancePanelTest, TheDesktopsValuesShowAndWhatItLacksIsDisabled) {
    ConnectAndRead();
    std::vector<PointerValues> applied;
    // Like GNOME: no wheel settings.
    PointerCapabilities can{true,  true, false,
                            false, true, QStringLiteral("pointer_unavailable_gnome")};
    PointerValues values;
    values.speed = 17;
    values.precision = false;
    values.doubleClick = 320;
    page->Performance().SetDesktopPointer(std::make_unique<FakeDesktop>(can, values, &applied));
    page->Performance().Refresh();
    EXPECT_EQ(Control<CSliderUI>("pointer_speed_slider")->GetValue(), 17);
    EXPECT_FALSE(Control<COptionUI>("pointer_precision_check")->IsSelected());
    EXPECT_EQ(Control<CSliderUI>("double_click_slider")->GetValue(), 320);
    for (const char* name : {"scroll_speed_slider", "scrolls_page_check"}) {
        EXPECT_FALSE(Control<CControlUI>(name)->IsEnabled()) << name;
        // Controls the desktop lacks are disabled and carry a tooltip.
        EXPECT_FALSE(Control<CControlUI>(name)->GetToolTip().isEmpty()) << name;
    }
    EXPECT_TRUE(Control<CControlUI>("pointer_speed_slider")->IsEnabled());
    // Showing them stores and sends nothing.
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(BlockWrites(), 0);
}

// Needs no device. The tab options alone switch the pictures.
TEST_F(PerformancePanelTest, SettingPageOptionsSwitchTheMousePictures) {
    auto* tabs = Control<CTabLayoutUI>("mouse_device_seting_layout");
    EXPECT_EQ(tabs->GetCurSel(), 0);
    // Clicking option 1 selects tab 1 and unselects option 0.
    ASSERT_TRUE(ui.Click(QStringLiteral("mouse_device_seting_option_1")));
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_TRUE(Control<COptionUI>("mouse_device_seting_option_1")->IsSelected());
    EXPECT_FALSE(Control<COptionUI>("mouse_device_seting_option_0")->IsSelected());
    page->ShowMouseSettingPage(9); // no such page: the first
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_TRUE(Control<COptionUI>("mouse_device_seting_option_0")->IsSelected());
    // Every button and spot of both pictures was found.
    for (int i = 0; i < 11; ++i)
        EXPECT_NE(page->KeyButton(i), nullptr) << i;
    // Across both pictures there are 15 spots, and the logo is spot 14.
    EXPECT_EQ(page->PreviewSpotCount(), 15);
    EXPECT_EQ(page->LogoSpot(), page->PreviewSpot(14));
}

// Runs without the fixture or simulator. The static handlers take the manager and a pair number,
// and use the slider and edit named with that number.
TEST(MouseDpiMirror, EditAndSliderMirrorEachOther) {
    QWidget window;
    CPaintManagerUI pm;
    pm.Init(&window);
    CDialogBuilder builder;
    CControlUI* root = builder.CreateFromString(
        QStringLiteral("<HorizontalLayout><Slider name=\"kavro_DPI_slider_1\" min=\"200\" "
                       "max=\"6500\"/><Edit name=\"kavro_DPI_edit_1\"/></HorizontalLayout>"),
        nullptr, &pm);
    ASSERT_NE(root, nullptr);
    pm.AttachDialog(root);
    auto* slider = pm.FindControlAs<CSliderUI>(QStringLiteral("kavro_DPI_slider_1"));
    auto* edit = pm.FindControlAs<CEditUI>(QStringLiteral("kavro_DPI_edit_1"));
    // Moving the slider copies its value into the edit as text.
    slider->SetValue(1234);
    MousePage::OnKavroSliderMoved(&pm, 1);
    EXPECT_EQ(edit->GetText(), QLatin1String("1234"));
    struct Case {
        const char* typed;
        int value;
    };
    // "100" is raised to the 200 minimum, "7000" is held to the 6500 maximum, "3000" stays, and an
    // empty entry becomes 200. Edit and slider end up equal in every case.
    for (const Case c : {Case{"100", 200}, Case{"7000", 6500}, Case{"3000", 3000}, Case{"", 200}}) {
        edit->SetText(QString::fromLatin1(c.typed));
        MousePage::OnKavroEditConfirmed(&pm, 1);
        EXPECT_EQ(edit->GetText(), QString::number(c.value)) << c.typed;
        EXPECT_EQ(slider->GetValue(), c.value) << c.typed;
    }
    MousePage::OnKavroSliderMoved(&pm, 2); // no such pair: nothing happens
}

} // namespace
