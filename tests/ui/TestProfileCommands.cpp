// The main window's profile commands on a real mouse page against the simulated mouse:
// switching profiles writes them into the mouse in order, macro results are shown,
// questions guard every change, import refusals and file dialogs, rename messages and
// the reset command.

#include "device/CommandProtocol.h"
#include "device/HidDevice.h"
#include "dialogs/CMsgWnd.h"
#include "macro/MacroStore.h"
#include "mouse/MousePage.h"
#include "pages/CDeviceKeyButtonUI.h"
#include "pages/CSelectPanelUI.h"
#include "profile/DataFolders.h"
#include "profile/JsonFile.h"
#include "sim/Simulator.h"
#include "support/ProgramControls.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/ProfileCommands.h"
#include "ui/SubLayoutFactory.h"
#include "uikit/CComboUI.h"
#include "uikit/CControlFactory.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

const QString kSkinDir = QStringLiteral(TIVREL_SOURCE_DIR "/skin/");

// A minimal mouse page: the profile panel and one tab holding a picture panel with eleven key
// buttons, key_0 to key_10.
const char* const kLayout = R"(
<HalvexMouseDevice name="mouse_page">
  <DeviceProfileUI />
  <TabLayout name="mouse_device_seting_layout">
    <SelectPanel name="mouse_picture">
      <DeviceKeyButton name="key_0" /><DeviceKeyButton name="key_1" />
      <DeviceKeyButton name="key_2" /><DeviceKeyButton name="key_3" />
      <DeviceKeyButton name="key_4" /><DeviceKeyButton name="key_5" />
      <DeviceKeyButton name="key_6" /><DeviceKeyButton name="key_7" />
      <DeviceKeyButton name="key_8" /><DeviceKeyButton name="key_9" />
      <DeviceKeyButton name="key_10" />
    </SelectPanel>
  </TabLayout>
</HalvexMouseDevice>
)";

// Alternating key events for button 4, each with a delay of 10: even positions press and odd ones
// release, so a count of 3 gives down, up, down.
QList<MacroEvent> Events(int count) {
    QList<MacroEvent> events;
    for (int i = 0; i < count; ++i) {
        MacroEvent e;
        e.down = i % 2 == 0;
        e.type = static_cast<int>(MacroEventType::Key);
        e.button = 4;
        e.delay = 10;
        events.append(e);
    }
    return events;
}

// One message the panel asked to show: its text, whether that text is a resource key, and its
// button layout.
struct Message {
    QString text;
    bool resourceText;
    int layout;
};

// Builds a mouse page in a bare widget, without the main window. The simulator plays the mouse,
// and hooks stand in for message boxes and file dialogs.
class ProfileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(simDir.isValid());
        ASSERT_TRUE(dataDir.isValid());
        std::string error;
        ASSERT_TRUE(sim.start(simDir.path().toStdString(), &error)) << error;
        // The sink may run while the test reads the log, so both sides take logMutex.
        sim.setLogSink([this](const std::string& line) {
            const std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        ASSERT_EQ(sim.command("log mouse on"), "ok");
        // HID enumeration is pointed at the simulator's folder, and profile data at a fresh
        // temporary folder, so every test starts from the default data.
        HidDevice::SetDeviceRoot(simDir.path());
        SetDataHomeOverride(dataDir.path());
        SetDefaultDataFolderOverride(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/"));
        CPaintManagerUI::SetResourcePath(kSkinDir);
        // The resource manager is a shared instance: it is released and loaded again so nothing
        // from an earlier test remains.
        CResourceManager* res = CResourceManager::GetInstance();
        res->Release();
        ASSERT_TRUE(res->LoadResource(QStringLiteral("res.xml")));
        ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_en.xml")));
        RegisterProgramControls();
        // Each message is recorded and answered with the current value of answer, so a test sets
        // answer before a command to say yes or no.
        CDeviceProfileUI::SetMessageFunction(
            [this](QWidget* parent, const QString& text, bool resourceText, int layout) {
                EXPECT_EQ(parent, &window);
                messages.push_back({text, resourceText, layout});
                return answer;
            });
        // The open and save hooks record the filter and return openPath or savePath. An empty path
        // is how a test cancels a dialog.
        ProfileCommands::SetFileDialogs({
            [this](QWidget*, const QString& filter) {
                filters.append(filter);
                return openPath;
            },
            [this](QWidget*, const QString& filter) {
                filters.append(filter);
                return savePath;
            },
        });

        window.resize(800, 600);
        manager.Init(&window);
        SubLayoutFactory controls(&manager);
        CDialogBuilder builder;
        CControlUI* root =
            builder.CreateFromString(QString::fromUtf8(kLayout), &controls, &manager);
        ASSERT_NE(root, nullptr);
        manager.AttachDialog(root);
        page = qobject_cast<MousePage*>(root);
        ASSERT_NE(page, nullptr);
        // The page gets the first preset's layout, key count and light count, and the fifth
        // catalog row. Only after BuildKeyMaps does the test look up the panel and the device
        // folder.
        const DevicePagePreset& preset = kDevicePagePresets[0];
        page->SetPageLayoutFile(QString::fromLatin1(preset.pageLayoutFile));
        page->SetKeyCount(preset.keyCount);
        page->SetLightCount(preset.lightCount);
        page->SetFamilyIndex(0);
        page->SetDeviceFolderName(QStringLiteral("mouse"));
        page->BindCatalogRow(DeviceCatalog()[4]);
        page->BuildKeyMaps();
        panel = ProfileCommands::FindPanel(page);
        ASSERT_NE(panel, nullptr);
        folder = page->DeviceFolder();
    }

    // The page is deleted before the simulator stops, and each hook and override is reset, so
    // later tests see the defaults.
    void TearDown() override {
        delete page;
        page = nullptr;
        sim.stop();
        CDeviceProfileUI::SetMessageFunction({});
        ProfileCommands::SetFileDialogs({});
        HidDevice::SetDeviceRoot(QString());
        SetDataHomeOverride(QString());
        SetDefaultDataFolderOverride(QString());
        CResourceManager::GetInstance()->Release();
    }

    // Returns the enumerated path with product 0x222E, interface 1 and the given collection
    // number, or an empty string when none matches.
    QString FindPath(DWORD collection) {
        HidDevice lister;
        lister.Enumerate();
        for (const QString& path : lister.Paths()) {
            const HidPathInfo info = HidDevice::ParsePath(path);
            if (info.productId == 0x222E && info.interfaceNumber == 1 &&
                info.collectionNumber == collection)
                return path;
        }
        return {};
    }

    // Plugs the mouse by cable, opens the page's channel and reads the mouse.
    void ConnectAndRead() {
        ASSERT_EQ(sim.command("plug mouse cable"), "ok");
        const QString path = FindPath(4);
        ASSERT_FALSE(path.isEmpty());
        tivrel::CommandChannel& channel = page->Channel();
        {
            // The cable interface is opened under the channel's transfer lock.
            const std::lock_guard lock(channel.TransferLock());
            ASSERT_TRUE(channel.CableInterface().Open(path, true, true, true, false));
        }
        channel.SetOpen(true);
        channel.SelectInterface(1);
        page->OnInitialRead();
        // Once the initial read has settled, the log is cleared, so Commands only sees what a test
        // itself causes.
        ASSERT_TRUE(page->SettleDeviceWork());
        ClearLog();
    }

    // Command bytes of the exchanges since the last ClearLog, in order.
    std::vector<BYTE> Commands() {
        if (page) {
            EXPECT_TRUE(page->SettleDeviceWork());
        }
        const std::lock_guard lock(logMutex);
        std::vector<BYTE> commands;
        for (const std::string& line : log) {
            const auto first = line.find(' ');
            commands.push_back(
                static_cast<BYTE>(std::stoul(line.substr(first + 1 + 6, 2), nullptr, 16)));
        }
        return commands;
    }
    void ClearLog() {
        const std::lock_guard lock(logMutex);
        log.clear();
    }
    // Returns -1 when the command is missing. Because -1 is below every index, a missing command
    // fails the order checks that come after it.
    static int FirstOf(const std::vector<BYTE>& commands, BYTE command) {
        for (std::size_t i = 0; i < commands.size(); ++i)
            if (commands[i] == command)
                return static_cast<int>(i);
        return -1;
    }
    static int CountOf(const std::vector<BYTE>& commands, BYTE command) {
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    // Decodes the simulator's hex reply two characters at a time; an unpaired last character is
    // dropped.
    std::vector<BYTE> SimBytes(const std::string& line) {
        if (page) {
            EXPECT_TRUE(page->SettleDeviceWork());
        }
        const std::string hex = sim.command(line);
        std::vector<BYTE> bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return bytes;
    }

    // Adds one new macro per count, under a generated name. Each must get a non-empty id and save
    // as Saved.
    void AddMacros(const std::vector<int>& eventCounts) {
        MacroStore store(folder);
        for (const int count : eventCounts) {
            const QString guid = store.AppendEntry(store.NewName());
            ASSERT_FALSE(guid.isEmpty());
            ASSERT_EQ(store.SaveMacro(guid, QStringLiteral("m"), Events(count)),
                      MacroStore::SaveStatus::Saved);
        }
    }

    // Changes the stored profile i: button b gets macro slot, stage 0 gets dpi.
    void EditProfile(int i, const std::vector<std::pair<int, int>>& macroButtons, int dpi = 0) {
        const QString path = panel->ProfilePath(i);
        Json::Value profile = ReadJsonFile(path);
        Json::Value& section = profile["Device"][0];
        for (const auto& [button, slot] : macroButtons)
            section["KeyList"][button]["Assignment"] = 0x700000 | slot << 8;
        if (dpi)
            section["DPIStages"]["StageDPIs"][0]["StageDPIX"] = dpi;
        ASSERT_TRUE(WriteJsonFile(path, profile));
    }

    QStringList Texts() const {
        QStringList out;
        for (const Message& m : messages)
            out.append(m.text);
        return out;
    }

    QTemporaryDir simDir;
    QTemporaryDir dataDir;
    tivrel::sim::Simulator sim;
    QWidget window;
    CPaintManagerUI manager;
    MousePage* page = nullptr;
    CDeviceProfileUI* panel = nullptr;
    QString folder;

    // Confirm by default, so commands go through unless a test sets a cancel answer.
    UINT answer = MSG_RESULT_CONFIRM;
    std::vector<Message> messages;
    QStringList filters;
    QString openPath;
    QString savePath;

    // Guards log, which the simulator's sink fills.
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(ProfileCommandsTest, PageBuildSetsUpThePanel) {
    // A freshly built page has one profile, Profile1, selected and loaded, with function tab 1
    // chosen.
    EXPECT_EQ(panel->GetDeviceKind(), DEVICE_KIND_MOUSE);
    EXPECT_EQ(panel->ProfileNames(), QStringList{QStringLiteral("Profile1")});
    EXPECT_FALSE(panel->SelectedId().isEmpty());
    EXPECT_EQ(page->CurrentProfileId(), panel->SelectedId());
    EXPECT_EQ(panel->SelectedFunctionTab(), 1);
    EXPECT_TRUE(panel->FunctionTab(1)->IsSelected());
    EXPECT_TRUE(panel->FunctionTab(5)->IsEnabled()); // a mouse has every mouse tab
}

TEST_F(ProfileCommandsTest, ChoosingAProfileWritesPerformanceMacrosAndKeysInOrder) {
    ConnectAndRead();
    AddMacros({2, 4});
    // AddProfile selects the new profile. Profile 1 then gets macro slot 1 on button 3 and 1600
    // DPI on stage 0.
    ASSERT_TRUE(panel->AddProfile()); // selected
    EditProfile(1, {{3, 1}}, 1600);
    const QString second = panel->SelectedId();
    panel->SelectProfile(0, false);
    ProfileCommands::ApplySelected(page, &window);
    EXPECT_NE(page->CurrentProfileId(), second);

    // The user picks the second profile; timer 1055 fires.
    ASSERT_TRUE(manager.FindControlAs<CComboUI>(QStringLiteral("device_profile_combo"))
                    ->SelectItem(1, false, true));
    // Picking the item already started a switch. Its writes are settled and the log cleared, and
    // ApplySelected is then called directly in place of the window's timer.
    ASSERT_TRUE(page->SettleDeviceWork()); // the first switch's writes are done
    ClearLog();
    ProfileCommands::ApplySelected(page, &window);

    EXPECT_EQ(page->CurrentProfileId(), second);
    EXPECT_EQ(panel->SelectedId(), second);
    // The choice is also stored as the selected index in ProfileList.ini.
    EXPECT_EQ(ReadJsonFile(folder + QStringLiteral("ProfileList.ini"))["profileselect"].asInt(), 1);
    const std::vector<BYTE> commands = Commands();
    const int performance = FirstOf(commands, tivrel::CMD_WRITE_DATA);
    const int macros = FirstOf(commands, tivrel::CMD_WRITE_MACROS);
    const int keys = FirstOf(commands, tivrel::CMD_WRITE_KEYS);
    ASSERT_GE(performance, 0);
    EXPECT_LT(performance, macros);
    EXPECT_LT(macros, keys);
    EXPECT_EQ(sim.command("macros mouse check"), "ok");
    const std::vector<BYTE> table = SimBytes("keys mouse");
    ASSERT_EQ(table.size(), 33u);
    // Thirty-three bytes are three per key for the eleven keys, so key 4 starts at byte 12. There
    // the mouse holds 0x70, the top byte of 0x700100.
    EXPECT_EQ(table[3 * 4], 0x70); // button 3 is device key 4
    const std::vector<BYTE> block = SimBytes("read mouse 0 80");
    ASSERT_EQ(block.size(), 80u);
    // Stage 0's DPI, little-endian: 1600 is 0x0640, so byte 16 holds 0x40 and byte 17 holds 0x06.
    EXPECT_EQ(block[16] | block[17] << 8, 1600);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ProfileCommandsTest, MacrosTooLargeAreReportedWithTheCountAndKeysStayUnwritten) {
    ConnectAndRead();
    // 126 + 126 + 125 + 126 = 503 events, so the message below asks for 1 action to be removed.
    AddMacros({126, 126, 125, 126}); // one event more than the mouse holds
    EditProfile(0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    ProfileCommands::ApplySelected(page, &window);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("The macros do not fit into the device's memory. Remove 1 actions "
                             "and try again."));
    // The text is built with the count in it, not taken from a resource key, and it comes as a
    // notice, not a question.
    EXPECT_FALSE(messages[0].resourceText);
    EXPECT_EQ(messages[0].layout, MSG_BUTTONS_NOTICE);
    EXPECT_EQ(CountOf(Commands(), tivrel::CMD_WRITE_KEYS), 0);
    EXPECT_EQ(CountOf(Commands(), tivrel::CMD_WRITE_MACROS), 0);
}

TEST_F(ProfileCommandsTest, QuestionsGuardAddDeleteAndCopy) {
    // The cases run in order on the same panel, so each count carries on from the one before: 1,
    // 2, 2, 3, 3, 2.
    const struct {
        const char* what;
        void (*command)(DevicePage*, QWidget*);
        const char* question;
        UINT answer;
        int count;
    } cases[] = {
        {"add, no", &ProfileCommands::Add, "message_text_27", MSG_RESULT_CANCEL, 1},
        {"add, yes", &ProfileCommands::Add, "message_text_27", MSG_RESULT_CONFIRM, 2},
        {"copy, no", &ProfileCommands::Copy, "message_text_26", MSG_RESULT_CANCEL, 2},
        {"copy, yes", &ProfileCommands::Copy, "message_text_26", MSG_RESULT_CONFIRM, 3},
        {"delete, no", &ProfileCommands::Delete, "message_text_29", MSG_RESULT_CANCEL, 3},
        {"delete, yes", &ProfileCommands::Delete, "message_text_29", MSG_RESULT_CONFIRM, 2},
    };
    for (const auto& c : cases) {
        messages.clear();
        answer = c.answer;
        c.command(page, &window);
        ASSERT_FALSE(messages.empty()) << c.what;
        EXPECT_EQ(messages[0].text, QString::fromLatin1(c.question)) << c.what;
        EXPECT_EQ(messages[0].layout, MSG_BUTTONS_QUESTION) << c.what;
        EXPECT_EQ(panel->ProfileCount(), c.count) << c.what;
        // The page always works on the selected profile, which still exists.
        EXPECT_EQ(page->CurrentProfileId(), panel->SelectedId()) << c.what;
        EXPECT_TRUE(QFile::exists(panel->ProfilePath(panel->SelectedIndex()))) << c.what;
    }
    EXPECT_EQ(panel->ProfileNames(),
              (QStringList{QStringLiteral("Profile1"), QStringLiteral("profile2 copy")}));
}

TEST_F(ProfileCommandsTest, ImportRefusesNonProfilesWithAMessage) {
    QDir().mkpath(dataDir.filePath(QStringLiteral("in")));
    const auto write = [&](const QString& name, const QByteArray& content) {
        const QString path = dataDir.filePath(QStringLiteral("in/") + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    // The padding alone is kMaxImportBytes long, so with the JSON around it the file is over that
    // size while still being valid JSON.
    QByteArray big = R"({"profilename": "p", "profileUUID": "u", "pad": ")";
    big.append(QByteArray(CDeviceProfileUI::kMaxImportBytes, ' '));
    big.append("\"}");
    const struct {
        const char* what;
        QString path;
        QStringList shown;
        int count;
    } cases[] = {
        {"dialog cancelled", QString(), {}, 1},
        {"not an object",
         write(QStringLiteral("a.json"), "[1, 2]"),
         {QStringLiteral("message_text_import_refused")},
         1},
        {"member missing",
         write(QStringLiteral("b.json"), R"({"profilename": "b"})"),
         {QStringLiteral("message_text_import_refused")},
         1},
        {"too big",
         write(QStringLiteral("c.json"), big),
         {QStringLiteral("message_text_import_refused")},
         1},
        {"a profile",
         write(QStringLiteral("Sniper.json"), R"({"profilename": "x", "profileUUID": "y"})"),
         {},
         2},
    };
    // Only a file with both profilename and profileUUID is added. The cancelled dialog shows
    // nothing and changes nothing.
    for (const auto& c : cases) {
        messages.clear();
        openPath = c.path;
        ProfileCommands::Import(page, &window);
        EXPECT_EQ(Texts(), c.shown) << c.what;
        EXPECT_EQ(panel->ProfileCount(), c.count) << c.what;
    }
    // The imported profile is named after its file, not after its profilename member, and the
    // selection stays on the first profile.
    EXPECT_EQ(panel->ProfileNames().last(), QStringLiteral("Sniper"));
    EXPECT_EQ(panel->SelectedIndex(), 0);
    EXPECT_EQ(filters.first(), QStringLiteral("Profile Files(*.json)"));
}

TEST_F(ProfileCommandsTest, ExportAddsTheSuffixAndReportsFailure) {
    // A save path without a suffix gets ".json" appended; the file written there carries the
    // selected profile's id.
    savePath = dataDir.filePath(QStringLiteral("mine"));
    ProfileCommands::Export(page, &window);
    const Json::Value exported = ReadJsonFile(savePath + QStringLiteral(".json"));
    EXPECT_EQ(JsonText(exported["profileUUID"]), panel->SelectedId());
    EXPECT_TRUE(messages.empty());

    // A folder that does not exist makes the write fail, and the resource key for that failure is
    // shown.
    savePath = dataDir.filePath(QStringLiteral("no/such/folder/x.json"));
    ProfileCommands::Export(page, &window);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("message_text_profile_write_failed")});
}

TEST_F(ProfileCommandsTest, RenameShowsWhyANameIsRefused) {
    ASSERT_TRUE(panel->AddProfile());
    // The second name is typed in upper case below, so a name that differs from another only in
    // case is refused too.
    const QString second = panel->ProfileNames()[1]; // "profile2": "profile1" is taken
    panel->SelectProfile(0, false);
    const struct {
        QString typed;
        QStringList shown;
        QString name;
    } cases[] = {
        {QString(), {}, QStringLiteral("Profile1")},
        {QStringLiteral("   "), {QStringLiteral("message_text_25")}, QStringLiteral("Profile1")},
        {second.toUpper(), {QStringLiteral("message_text_5")}, QStringLiteral("Profile1")},
        {QStringLiteral(" Aim "), {}, QStringLiteral("Aim")},
    };
    // Empty input changes nothing and shows nothing, input of spaces only is refused, and
    // surrounding spaces are trimmed from an accepted name.
    for (const auto& c : cases) {
        messages.clear();
        panel->SetNameEditText(c.typed);
        ProfileCommands::Rename(page, &window);
        EXPECT_EQ(Texts(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(panel->ProfileNames()[0], c.name) << c.typed.toStdString();
    }
}

TEST_F(ProfileCommandsTest, ResetAsksBeforeTouchingAnyFile) {
    ConnectAndRead();
    const QString colours = ApplicationDataFolder() + QStringLiteral("color_option_info.config");
    QFile f(colours);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{}");
    f.close();
    EditProfile(0, {}, 1600);
    const Json::Value edited = ReadJsonFile(panel->ProfilePath(0));

    // On cancel, the question is the only effect: the colour file, the edited profile and the
    // mouse stay as they were.
    answer = MSG_RESULT_CANCEL;
    ProfileCommands::Reset(page, &window);
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("message_text_22")});
    EXPECT_TRUE(QFile::exists(colours));
    EXPECT_EQ(ReadJsonFile(panel->ProfilePath(0)), edited);
    EXPECT_EQ(CountOf(Commands(), tivrel::CMD_WRITE_DATA), 0);

    // On confirm, the colour file is deleted, and the profile keeps its name and id but loses the
    // 1600 DPI edit, both in the file and in the mouse. The data block is written before the key
    // table.
    answer = MSG_RESULT_CONFIRM;
    ProfileCommands::Reset(page, &window);
    EXPECT_FALSE(QFile::exists(colours));
    const Json::Value reset = ReadJsonFile(panel->ProfilePath(0));
    EXPECT_EQ(JsonText(reset["profilename"]), QStringLiteral("Profile1"));
    EXPECT_EQ(JsonText(reset["profileUUID"]), panel->SelectedId());
    EXPECT_NE(reset["Device"][0]["DPIStages"]["StageDPIs"][0]["StageDPIX"].asInt(), 1600);
    const std::vector<BYTE> commands = Commands();
    EXPECT_GE(CountOf(commands, tivrel::CMD_CONFIG_BEGIN), 2);
    EXPECT_LT(FirstOf(commands, tivrel::CMD_WRITE_DATA), FirstOf(commands, tivrel::CMD_WRITE_KEYS));
    const std::vector<BYTE> block = SimBytes("read mouse 0 80");
    EXPECT_NE(block[16] | block[17] << 8, 1600);
}

TEST_F(ProfileCommandsTest, RestoreFactoryDefaultsWritesKeysAndPerformance) {
    ConnectAndRead();
    EditProfile(0, {}, 1600);
    // The edited file is loaded into the page, so the DPI of 1600 is the state the command starts
    // from.
    page->ReloadProfile();
    answer = MSG_RESULT_CANCEL;
    ProfileCommands::RestoreFactoryDefaults(page, &window);
    EXPECT_EQ(CountOf(Commands(), tivrel::CMD_WRITE_KEYS), 0);
    answer = MSG_RESULT_CONFIRM;
    ProfileCommands::RestoreFactoryDefaults(page, &window);
    const std::vector<BYTE> commands = Commands();
    // Unlike Reset, this command writes the key table before the data block. Both the cancelled
    // and the confirmed run ask the same question, hence two messages.
    EXPECT_LT(FirstOf(commands, tivrel::CMD_WRITE_KEYS), FirstOf(commands, tivrel::CMD_WRITE_DATA));
    EXPECT_NE(
        ReadJsonFile(panel->ProfilePath(0))["Device"][0]["DPIStages"]["StageDPIs"][0]["StageDPIX"]
            .asInt(),
        1600);
    EXPECT_EQ(Texts(), QStringList(2, QStringLiteral("message_text_22")));
}

} // namespace
