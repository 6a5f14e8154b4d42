// The keyboard's page inside the real main window against the simulated keyboard:
// the key maps follow the keyboard's own order, the settings controls reach its
// settings block with the clock, key tables carry compacted macros, and failed or
// refused exchanges leave what the page and the profile hold.

#include "MainWndFixture.h"

#include "device/CommandProtocol.h"
#include "dialogs/CMsgWnd.h"
#include "keyboard/KeyboardPage.h"
#include "macro/MacroStore.h"
#include "pages/CLightControlUI.h"
#include "profile/JsonFile.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/ProfileCommands.h"
#include "uikit/CLabelUI.h"
#include "uikit/COptionUI.h"
#include "uikit/UiTestDriver.h"

#include "sim/StreamRecorder.h"
#include "support/DebugLines.h"

#include <QFile>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace mainwndtest {
namespace {

// Index the window's device list uses for the keyboard's item; KeyboardItem and the ShowItem call
// in OpenWithKeyboard look it up through ItemIndexOfFamily.
constexpr int kKeyboardFamily = 1;
// UI key indices used by the tests. Tests check them against page->Maps(), where Esc maps to
// device key 37 and A to device key 0; key_1 and key_64 on the lighting tab are F1 and A.
constexpr int kEsc = 0;
constexpr int kF1 = 1;
constexpr int kF3 = 3;
constexpr int kA = 64;
constexpr int kK42 = 62; // the simulated keyboard has no such key

// Turns the simulator's hex replies into bytes, two characters per byte: "0a1f" gives {0x0A,
// 0x1F}. A trailing odd character is dropped, and an empty string gives an empty vector. Text that
// is not hex, such as "none", makes std::stoul throw, so callers must check for such replies
// first.
std::vector<BYTE> Bytes(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class MainWndKeyboard : public MainWndFixture {
protected:
    // The fixed clock must be in place before any test opens the window, so the settings block the
    // page writes holds a known time.
    void SetUp() override {
        MainWndFixture::SetUp();
        // 15:07:09 on Sunday 5 March.
        KeyboardPage::SetClock([] { return keyboard::ClockTime{9, 7, 15, 0, 5, 3}; });
        // The simulator pushes each logged exchange through this sink. The mutex guards the
        // vector, because Requests and ClearLog read or clear it while the sink may append.
        sim.setLogSink([this](const std::string& line) {
            const std::lock_guard lock(logMutex);
            log.push_back(line);
        });
    }
    // The fixture's teardown runs while the fixed clock is still set; the clock goes back to
    // default only after the window is gone.
    void TearDown() override {
        MainWndFixture::TearDown();
        KeyboardPage::SetClock({});
    }

    CDeviceOptionUI* KeyboardItem() {
        return window->Devices().Item(window->Devices().ItemIndexOfFamily(kKeyboardFamily));
    }

    // Order matters here. Wait for the item, then for the page to take changes, then settle the
    // opening exchanges, and only then select the page and switch logging on. Clearing the log
    // last means Requests counts only what a test itself causes.
    void OpenWithKeyboard(const std::string& plug = "plug keyboard cable") {
        OpenWindow();
        ASSERT_EQ(Sim(plug), "ok");
        ASSERT_TRUE(WaitFor([this] { return KeyboardItem() && KeyboardItem()->IsVisible(); }));
        page = dynamic_cast<KeyboardPage*>(KeyboardItem()->Page());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitFor([this] { return page->TakesChanges(); }, 5000));
        ASSERT_TRUE(page->SettleDeviceWork());
        window->Devices().ShowItem(window->Devices().ItemIndexOfFamily(kKeyboardFamily), true,
                                   true);
        ui = std::make_unique<UiTestDriver>(Pm());
        ASSERT_EQ(Sim("log keyboard on"), "ok");
        ClearLog();
    }

    // Settling first makes sure any queued write has reached the simulated keyboard. The read then
    // returns the 45-byte settings block from offset 0.
    std::vector<BYTE> Settings() {
        EXPECT_TRUE(page->SettleDeviceWork());
        return Bytes(Sim("read keyboard 0 45"));
    }
    // The keyboard's section is the first element of the profile's "Device" array.
    Json::Value Section() { return ReadJsonFile(page->GetProfilePath())["Device"][0]; }
    void ClearLog() {
        const std::lock_guard lock(logMutex);
        log.clear();
    }
    // Requests of this command since the last ClearLog.
    int Requests(BYTE command) {
        EXPECT_TRUE(page->SettleDeviceWork());
        const std::lock_guard lock(logMutex);
        int count = 0;
        for (const std::string& line : log) {
            const std::string request = line.substr(line.find(' ') + 1);
            if (request.size() >= 8 && std::stoul(request.substr(6, 2), nullptr, 16) == command)
                ++count;
        }
        return count;
    }

    KeyboardPage* page = nullptr;
    std::unique_ptr<UiTestDriver> ui;
    std::mutex logMutex;
    std::vector<std::string> log;
};

// A maps UI key to device key; the light map is separate, so Esc is key 37 but light 119.
TEST_F(MainWndKeyboard, KeysAreFoundInTheKeyboardsOwnOrder) {
    OpenWithKeyboard();
    const keyboard::KeyMaps& maps = page->Maps();
    EXPECT_EQ(maps.keys[kA], 0);
    EXPECT_EQ(maps.keys[kEsc], 37);
    EXPECT_EQ(maps.lights[kEsc], 119);
    EXPECT_EQ(maps.keys[kK42], keyboard::kNoDeviceKey);
    EXPECT_EQ(maps.lights[kK42], keyboard::kNoDeviceKey);

    // A key the keyboard lacks is not scanned for macros.
    MacroStore(page->DeviceFolder()).AppendEntry(QStringLiteral("m"));
    std::vector<KeyListEntry> keys = page->KeyEntries();
    keys[kK42].current.type = 0x70;
    keys[kK42].current.p1 = 0;
    page->SelectKeyForEditing(kK42);
    page->ApplyKeyAssignment(keys[kK42].current);
    EXPECT_TRUE(page->GetMacroList().isEmpty());
    EXPECT_EQ(Requests(tivrel::CMD_WRITE_MACROS), 0);
}

// Selecting polling rate option 2 must land as the value 2 in byte 22 of the settings block.
TEST_F(MainWndKeyboard, SettingsControlsReachTheSettingsBlockWithTheClock) {
    OpenWithKeyboard();
    ASSERT_TRUE(ui->Select(QStringLiteral("system_Op_tab")));
    ASSERT_TRUE(ui->Select(QStringLiteral("polling_rate_option_2")));
    std::vector<BYTE> block = Settings();
    ASSERT_EQ(block.size(), 45u);
    EXPECT_EQ(block[22], 2);
    EXPECT_EQ(block[0], 0);
    // The clock bytes in the block are each field written as two decimal digits per byte. Hour 15
    // appears as 0x15, while 9, 7, 0, 5 and 3 look the same either way.
    EXPECT_EQ(std::vector<BYTE>(block.begin() + 35, block.begin() + 41),
              (std::vector<BYTE>{0x09, 0x07, 0x15, 0x00, 0x05, 0x03}));
    EXPECT_EQ(Section()["SystemStages"]["PollingRate"].asInt(), 2);

    // Each flag option sets its own byte of the block to 1. The block is reread after every click,
    // so one flag's byte cannot hide another's.
    const struct {
        const char* option;
        std::size_t byte;
    } flags[] = {{"winlockflag_option", 21}, {"wflag_option", 19}, {"6flag_option", 20}};
    for (const auto& f : flags) {
        ASSERT_TRUE(ui->Click(QString::fromLatin1(f.option))) << f.option;
        EXPECT_EQ(Settings()[f.byte], 1) << f.option;
    }

    // The repeat delay is the computer's: shown and stored, never sent.
    ClearLog();
    ASSERT_TRUE(ui->Select(QStringLiteral("repeat_delay_check_3")));
    EXPECT_TRUE(ui->Find(QStringLiteral("repeat_delay_time_label1"))
                    ->GetText()
                    .endsWith(QStringLiteral("1000ms")));
    // Option 3 is shown as 1000 ms and stored as 3, with no data write sent to the keyboard.
    EXPECT_EQ(Requests(tivrel::CMD_WRITE_DATA), 0);
    EXPECT_EQ(Section()["SystemStages"]["RepeatDelay"].asInt(), 3);
}

// A stored rate of 5 matches no option, so the panel falls back to option 0. The profile is
// reloaded before the panels are refreshed, so the refresh reads the edited file.
TEST_F(MainWndKeyboard, AStoredReportRateBeyondTheOptionsShowsTheFirst) {
    OpenWithKeyboard();
    Json::Value doc = ReadJsonFile(page->GetProfilePath());
    doc["Device"][0]["SystemStages"]["PollingRate"] = 5;
    ASSERT_TRUE(WriteJsonFile(page->GetProfilePath(), doc));
    page->ReloadProfile();
    page->RefreshPanels();
    ASSERT_TRUE(ui->Select(QStringLiteral("system_Op_tab")));
    auto* option = ui->FindAs<COptionUI>(QStringLiteral("polling_rate_option_0"));
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->IsSelected());
}

TEST_F(MainWndKeyboard, HostEffectsAndUnknownCodesKeepTheEffect) {
    OpenWithKeyboard();
    LightInfo info = LightInfo::FromWords(page->GetLightParams());
    info.mode = 29;
    page->SetLightParams(info.ToWords());
    page->SaveProfile();
    // With host effect 29 selected, the keyboard is given only the host-effect code in its effect
    // byte.
    page->WriteLighting(0);
    ASSERT_EQ(Settings()[keyboard::kEffectByte], keyboard::kHostEffectCode);

    // The keyboard says 0xFE, then a code it made up: the page keeps effect 29.
    for (const char* code : {"fe", "77"}) {
        // Byte 1 is overwritten in the simulator, and event 0x0401 makes the page reread the
        // settings. Neither 0xFE nor an unknown code may replace the effect the page holds.
        ASSERT_EQ(Sim(std::string("write keyboard 1 ") + code), "ok");
        ASSERT_EQ(Sim("event keyboard cable 0x0401"), "ok");
        QTest::qWait(300);
        ASSERT_TRUE(page->SettleDeviceWork());
        EXPECT_EQ(LightInfo::FromWords(page->GetLightParams()).mode, 29) << code;
    }

    // The keyboard's profile button: the page reads profile 5's block.
    ASSERT_EQ(Sim("write keyboard 0 05"), "ok");
    ASSERT_EQ(Sim("event keyboard cable 0x0402"), "ok");
    ASSERT_TRUE(WaitFor([this] { return page->ProfileIndex() == 5; }));

    // 0x1123: profile 3, byte 17 = 2 in the next write.
    ASSERT_EQ(Sim("event keyboard cable 0x1123"), "ok");
    ASSERT_TRUE(WaitFor([this] { return page->ProfileIndex() == 3; }));
    page->WriteLighting(0);
    EXPECT_EQ(Settings()[keyboard::kEventByte17], 2);
}

// Five macros are saved, at indices 0 to 4. Each is one press and one release of key 0x04, with 10
// as each event's last field.
TEST_F(MainWndKeyboard, MacroKeysAreCompactedAndMissingMacrosGetTheFactoryKey) {
    OpenWithKeyboard();
    MacroStore store(page->DeviceFolder());
    for (int i = 0; i < 5; ++i) {
        const QString guid = store.AppendEntry(QStringLiteral("m%1").arg(i));
        const int key = static_cast<int>(MacroEventType::Key);
        const QList<MacroEvent> events = {{true, 0x04, key, 10}, {false, 0x04, key, 10}};
        ASSERT_EQ(store.SaveMacro(guid, QStringLiteral("m%1").arg(i), events),
                  MacroStore::SaveStatus::Saved);
    }
    // Assigns type 0x70 with the macro number in p1 to a UI key, through the same
    // select-then-apply path the page uses for edits.
    const auto bind = [this](int key, int macro) {
        std::vector<KeyListEntry> keys = page->KeyEntries();
        KeyAssignment a = keys[static_cast<std::size_t>(key)].current;
        a.type = 0x70;
        a.p1 = static_cast<BYTE>(macro);
        a.p2 = 0;
        page->SelectKeyForEditing(key);
        page->ApplyKeyAssignment(a);
    };
    bind(kF1, 4);
    bind(kF3, 2);
    bind(kEsc, 7);
    ASSERT_TRUE(page->SettleDeviceWork());
    EXPECT_EQ(Sim("macros keyboard check"), "ok");
    const std::vector<BYTE> table = Bytes(Sim("keys keyboard"));
    // The key table holds three bytes per device key, so a UI key is found at its device index ×
    // 3.
    const auto at = [&](int uiKey) {
        const std::size_t k = page->Maps().keys[static_cast<std::size_t>(uiKey)] * 3u;
        return std::vector<BYTE>(table.begin() + k, table.begin() + k + 3);
    };
    // Slots are numbered by the bound keys, not by macro number. F1's macro 4 becomes slot 0 and
    // F3's macro 2 becomes slot 1. Esc's macro 7 does not exist among the five, so Esc keeps its
    // factory entry.
    EXPECT_EQ(at(kF1), (std::vector<BYTE>{0x70, 0, 0}));
    EXPECT_EQ(at(kF3), (std::vector<BYTE>{0x70, 1, 0}));
    EXPECT_EQ(at(kEsc), (std::vector<BYTE>{0x20, 0x00, 0x29})) << "macro 7 of 5: the factory Esc";
}

// The key count is set in the simulator before plugging, so the page meets 171 keys on its first
// exchange. It must then mark the keyboard unsupported, close the session and show the unsupported
// status text.
TEST_F(MainWndKeyboard, AKeyboardWithTooManyKeysIsLeftAlone) {
    ASSERT_EQ(Sim("info keyboard keys 171"), "ok");
    OpenWindow();
    ASSERT_EQ(Sim("plug keyboard cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return KeyboardItem() && KeyboardItem()->IsVisible(); }));
    page = dynamic_cast<KeyboardPage*>(KeyboardItem()->Page());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitFor([this] { return !page->Supported(); }, 5000));
    ASSERT_TRUE(page->SettleDeviceWork());
    EXPECT_EQ(Sim("session keyboard"), "closed");
    CControlUI* status = Find("status_label");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetText(), CResourceManager::GetInstance()->GetText(
                                     QStringLiteral("status_keyboard_unsupported")));
}

TEST_F(MainWndKeyboard, ALostSettingsReadLeavesTheProfileFileAsItWas) {
    OpenWithKeyboard();
    // The file is compared byte for byte, so even rewriting it with the same values would fail the
    // test.
    QFile before(page->GetProfilePath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray file = before.readAll();
    before.close();
    // The fault makes the settings read that event 0x0401 starts go unanswered.
    ASSERT_EQ(Sim("fault keyboard noreply 1 2"), "ok");
    ASSERT_EQ(Sim("event keyboard cable 0x0401"), "ok");
    QTest::qWait(300);
    ASSERT_TRUE(page->SettleDeviceWork());
    QFile after(page->GetProfilePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), file);
}

// The custom effect: group g shows bank g, and a key painted on the lighting tab goes into
// bank g at the key's light index. A light index beyond the keyboard's keys is skipped.
TEST_F(MainWndKeyboard, CustomColoursComeFromAndGoToTheGroupsBank) {
    // Device key 0 (A) lit as 200: more than the 144 keys' table holds.
    ASSERT_EQ(Sim("keymap keyboard 0 200"), "ok");
    // The keymap change comes before the plug, so the page reads A's light index as 200 while
    // opening.
    OpenWithKeyboard();
    ASSERT_EQ(page->Maps().lights[kA], 200);
    LightInfo info = LightInfo::FromWords(page->GetLightParams());
    info.mode = KeyboardPage::kCustomEffect;
    info.customGroup = 1;
    page->SetLightParams(info.ToWords());
    ASSERT_TRUE(page->SettleDeviceWork());
    // Switching to group 1 of the custom effect loads bank 1, where Esc shows green.
    const LightColour esc = page->GetKeyColour(kEsc);
    EXPECT_EQ((std::vector<BYTE>{esc.red, esc.green, esc.blue}),
              (std::vector<BYTE>{0x00, 0xFF, 0x00}))
        << "bank 1 holds green";

    auto* panel = dynamic_cast<CLightControlUI*>(page->LightingPanel());
    ASSERT_NE(panel, nullptr);
    panel->SetPanelColour(0x12, 0x34, 0x56);
    page->SelectFunctionTab(KeyboardPage::kFunctionLighting);
    // Both keys take the panel colour 0x123456. A's light index 200 lies outside the bank, so only
    // F1's three bytes change.
    ASSERT_TRUE(ui->Click(QStringLiteral("key_1")));  // F1
    ASSERT_TRUE(ui->Click(QStringLiteral("key_64"))); // A, beyond the table
    ASSERT_TRUE(page->SettleDeviceWork());
    // Each bank holds three bytes per light index; Esc's untouched slot checks that painting wrote
    // no other light.
    const std::vector<BYTE> bank = Bytes(Sim("colors keyboard 1"));
    const std::size_t d = page->Maps().lights[kF1] * 3u;
    ASSERT_GE(bank.size(), d + 3);
    EXPECT_EQ(std::vector<BYTE>(bank.begin() + d, bank.begin() + d + 3),
              (std::vector<BYTE>{0x12, 0x34, 0x56}));
    const std::size_t e = page->Maps().lights[kEsc] * 3u;
    EXPECT_EQ(std::vector<BYTE>(bank.begin() + e, bank.begin() + e + 3),
              (std::vector<BYTE>{0x00, 0xFF, 0x00}));
    // The profile keeps the group.
    EXPECT_EQ(page->Profile().GetCustomColors(1)[kF1].blue, 0x56);
}

// With the link off, the page must not show the keyboard's item. The only requests in the log may
// be link queries, 2.5 s after plugging.
TEST_F(MainWndKeyboard, ThroughTheReceiverOnlyALinkedKeyboardIsShownAndSpokenTo) {
    OpenWindow();
    ASSERT_EQ(Sim("link keyboard off"), "ok");
    ASSERT_EQ(Sim("log keyboard on"), "ok");
    ASSERT_EQ(Sim("plug keyboard receiver"), "ok");
    QTest::qWait(2500);
    EXPECT_FALSE(KeyboardItem() && KeyboardItem()->IsVisible());
    {
        const std::lock_guard lock(logMutex);
        for (const std::string& line : log) {
            const std::string request = line.substr(line.find(' ') + 1);
            EXPECT_EQ(std::stoul(request.substr(6, 2), nullptr, 16), tivrel::CMD_LINK_QUERY)
                << line;
        }
    }
    ClearLog();
    ASSERT_EQ(Sim("link keyboard on"), "ok");
    // Once the link comes up, the keyboard is expected on the receiver path, with 24-byte chunks
    // and key tables.
    ASSERT_TRUE(WaitFor([this] { return KeyboardItem() && KeyboardItem()->IsVisible(); }, 8000));
    page = dynamic_cast<KeyboardPage*>(KeyboardItem()->Page());
    ASSERT_TRUE(WaitFor([this] { return page->TakesChanges(); }, 8000));
    EXPECT_TRUE(page->IsReceiverPath());
    EXPECT_EQ(page->Channel().ChunkSize(), 24);
    EXPECT_TRUE(page->HasKeyTables());
}

// Without ids, the keyboard is still treated as wired and gets the same key map as a normal cable
// keyboard.
TEST_F(MainWndKeyboard, AKeyboardWithoutIdsIsAKeyboardByCable) {
    ASSERT_EQ(Sim("plug keyboard cable noids"), "ok");
    ASSERT_EQ(Sim("unplug keyboard cable"), "ok");
    OpenWithKeyboard("plug keyboard cable noids");
    EXPECT_FALSE(page->IsReceiverPath());
    EXPECT_EQ(page->Maps().keys[kA], 0);
}

// A profile reset puts the group's factory colours, each scaled by its alpha, into the bank.
TEST_F(MainWndKeyboard, AProfileResetWritesTheGroupsColoursScaled) {
    OpenWithKeyboard();
    // The reset asks for confirmation; this answers it at once. The message function is cleared
    // right after the reset so no later dialog is auto-confirmed.
    CDeviceProfileUI::SetMessageFunction(
        [](QWidget*, const QString&, bool, int) { return MSG_RESULT_CONFIRM; });
    ProfileCommands::Reset(page, window->GetHWND());
    CDeviceProfileUI::SetMessageFunction({});
    ASSERT_TRUE(page->SettleDeviceWork());
    const int group = LightInfo::FromWords(page->GetLightParams()).customGroup;
    const std::vector<KeyColor> colours = page->Profile().GetCustomColors(group);
    ASSERT_GT(colours.size(), static_cast<std::size_t>(kEsc));
    const KeyColor& c = colours[kEsc];
    const std::vector<BYTE> bank = Bytes(Sim("colors keyboard " + std::to_string(group)));
    const std::size_t d = page->Maps().lights[kEsc] * 3u;
    ASSERT_GE(bank.size(), d + 3);
    // Multiplication binds tighter than the shift, so each channel is (colour × alpha) >> 8. For
    // example, 255 with alpha 128 gives 32640 >> 8 = 127.
    EXPECT_EQ(std::vector<BYTE>(bank.begin() + d, bank.begin() + d + 3),
              (std::vector<BYTE>{static_cast<BYTE>(c.red * c.alpha >> 8),
                                 static_cast<BYTE>(c.green * c.alpha >> 8),
                                 static_cast<BYTE>(c.blue * c.alpha >> 8)}));
}

// Key presses the keyboard reports light the reactive effect on the UI key of that device key.
TEST_F(MainWndKeyboard, KeyEventsLightTheReactiveEffect) {
    // Effect 7 is set before the events, so the key-down event reaches the reactive effect.
    OpenWithKeyboard();
    LightInfo info = LightInfo::FromWords(page->GetLightParams());
    info.mode = 7;
    page->SetLightParams(info.ToWords());
    ASSERT_EQ(page->Maps().keys[kA], 0);
    // Event 0x0500 presses device key 0, which the map ties to UI key A. Only A glows; Esc stays
    // at 0. Event 0x0600 then takes A out of state 1.
    ASSERT_EQ(Sim("event keyboard cable 0x0500"), "ok"); // device key 0 (A) down
    ASSERT_TRUE(WaitFor([this] { return page->Effects().GlowState(kA) == 1; }));
    EXPECT_EQ(page->Effects().GlowState(kEsc), 0);
    ASSERT_EQ(Sim("event keyboard cable 0x0600"), "ok");
    EXPECT_TRUE(WaitFor([this] { return page->Effects().GlowState(kA) != 1; }));
}

// --- The live colour stream ------------------------------------------------------------------

std::map<std::string, double> StreamStats(const std::string& line) {
    return tivrel::sim::StreamRecorder::parseSummary(line);
}

// Adds helpers for the host-streamed lighting: set an effect, wait for a red frame, and take
// stream statistics over a fixed wait.
class MainWndKeyboardStream : public MainWndKeyboard {
protected:
    void SetEffect(int mode, int brightness = 2) {
        LightInfo info = LightInfo::FromWords(page->GetLightParams());
        info.mode = static_cast<BYTE>(mode);
        info.brightness = static_cast<BYTE>(brightness);
        page->SetLightParams(info.ToWords());
    }
    // Effect 30 at brightness level 2 with colour-sync red: every light the keyboard
    // has shows 255 × 135 >> 8 = 134 at its device index.
    bool FrameIsRed() {
        const std::string hex = Sim("stream keyboard");
        // "none" means no frame has arrived yet; it must be caught before Bytes, which would throw
        // on it.
        if (hex == "none")
            return false;
        const std::vector<BYTE> frame = Bytes(hex);
        for (int j = 0; j < page->LightCount(); ++j) {
            const std::size_t d = page->Maps().lights[static_cast<std::size_t>(j)];
            // Lights with no device index have no slot in the frame and are skipped. A frame too
            // short to hold a slot counts as not red.
            if (d == keyboard::kNoDeviceKey)
                continue;
            if (frame.size() < d * 3 + 3 ||
                std::vector<BYTE>(frame.begin() + d * 3, frame.begin() + d * 3 + 3) !=
                    std::vector<BYTE>{134, 0, 0})
                return false;
        }
        return true;
    }
    void StreamRed() {
        SetEffect(30);
        page->SetColourSyncValues({255, 0, 0, 0, 0, 0});
        ASSERT_TRUE(WaitFor([this] { return FrameIsRed(); }, 5000));
    }
    // Clearing the stats first makes the result cover only this wait.
    std::map<std::string, double> StatsOver(int ms) {
        EXPECT_EQ(Sim("stream keyboard clear"), "ok");
        QTest::qWait(ms);
        return StreamStats(Sim("stream keyboard stats"));
    }
};

TEST_F(MainWndKeyboardStream, HostEffectsStreamWholeFramesByCableEveryTimerTick) {
    OpenWithKeyboard();
    StreamRed();
    auto stats = StatsOver(1000);
    // At one frame per 10 ms tick, 30 frames in a second and a median gap of 5 to 30 ms leave room
    // for a busy machine.
    EXPECT_GE(stats["frames"], 30);
    EXPECT_EQ(stats["refused"], 0);
    // One frame per refresh tick of 10 ms; loose bounds for a loaded machine.
    EXPECT_GE(stats["p50_ms"], 5);
    EXPECT_LE(stats["p50_ms"], 30);

    // A device-driven effect: nothing is streamed.
    SetEffect(5);
    // The 100 ms wait lets frames already under way finish before the window that must count zero
    // chunks begins.
    QTest::qWait(100);
    stats = StatsOver(300);
    EXPECT_EQ(stats["chunks"], 0);
}

// The receiver path sends fewer frames: at least 8 a second, with median gaps of 35 to 120 ms, and
// none refused.
TEST_F(MainWndKeyboardStream, ThroughTheReceiverFramesComeAtItsSlowerPaceUnrefused) {
    OpenWithKeyboard("plug keyboard receiver");
    StreamRed();
    auto stats = StatsOver(1000);
    EXPECT_GE(stats["frames"], 8);
    EXPECT_EQ(stats["refused"], 0);
    EXPECT_GE(stats["p50_ms"], 35);
    EXPECT_LE(stats["p50_ms"], 120);
}

TEST_F(MainWndKeyboardStream, AKeyWriteDuringStreamingGoesThroughWhileChunksAreDropped) {
    OpenWithKeyboard();
    StreamRed();
    // Every exchange of the write takes a while, so frames fall due meanwhile.
    ASSERT_EQ(Sim("fault keyboard latency 25"), "ok");
    ASSERT_EQ(Sim("stream keyboard clear"), "ok");
    DebugLines lines;
    std::vector<KeyListEntry> keys = page->KeyEntries();
    const KeyAssignment f3 = keys[kF3].current;
    page->SelectKeyForEditing(kF1);
    // F3's assignment is copied onto F1. After the write, F1's three table bytes must equal F3's
    // type, p1 and p2.
    page->ApplyKeyAssignment(f3);
    // The window's timers keep streaming while the write runs.
    QTest::qWait(1200);
    ASSERT_TRUE(page->SettleDeviceWork());
    const std::vector<BYTE> table = Bytes(Sim("keys keyboard"));
    const std::size_t k = page->Maps().keys[kF1] * 3u;
    ASSERT_GE(table.size(), k + 3);
    EXPECT_EQ(std::vector<BYTE>(table.begin() + k, table.begin() + k + 3),
              (std::vector<BYTE>{f3.type, f3.p1, f3.p2}));
    // (The keyboard cannot count frames that were dropped whole.)
    EXPECT_GT(lines.Count(QStringLiteral("放弃灯光数据")), 0);
    // The fault is cleared before the test ends so later exchanges run without the added delay.
    ASSERT_EQ(Sim("fault keyboard clear"), "ok");
}

TEST_F(MainWndKeyboardStream, AFailedChunkCostsOnePauseThenFramesFlowAgain) {
    OpenWithKeyboard();
    StreamRed();
    ASSERT_EQ(Sim("stream keyboard clear"), "ok");
    QTest::qWait(200);
    // The 0xFF fault refuses one chunk. The stats must show one refusal, a single gap of at least
    // 190 ms, and a median that stays at the tick's pace.
    ASSERT_EQ(Sim("fault keyboard ff"), "ok");
    QTest::qWait(800);
    auto stats = StreamStats(Sim("stream keyboard stats"));
    EXPECT_EQ(stats["refused"], 1);
    EXPECT_GE(stats["max_ms"], 190);
    EXPECT_LE(stats["p50_ms"], 30);
    EXPECT_GE(stats["frames"], 10);
}

TEST_F(MainWndKeyboardStream, ClosingTheWindowEndsTheLightingThreadByItsStopEvent) {
    OpenWithKeyboard();
    StreamRed();
    DebugLines lines;
    // The window is destroyed and released while red frames are still streaming. The lighting
    // thread's exit line must appear once, and the second debug line must not appear at all.
    window->DestroyWindow();
    window.reset();
    EXPECT_EQ(lines.Count(QStringLiteral("KB灯光线程设定退出")), 1);
    EXPECT_EQ(lines.Count(QStringLiteral("超时")), 0);
}

} // namespace
} // namespace mainwndtest
