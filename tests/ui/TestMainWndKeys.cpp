// The key assignment panel and the macro editor inside the real main window against
// the simulated mouse on its cable: what the user picks reaches the mouse's key table
// at once, the commit writes macros and keys and saves the profile, and deleting a
// macro moves every profile's bindings.

#include "MainWndFixture.h"

#include "dialogs/CMsgWnd.h"
#include "macro/MacroStore.h"
#include "mouse/MousePage.h"
#include "pages/CKeySetControlUI.h"
#include "pages/CMacroControlUI.h"
#include "profile/JsonFile.h"
#include "profile/ProfileListFile.h"
#include "ui/CDeviceProfileUI.h"
#include "uikit/CDeviceHook.h"
#include "uikit/CEditUI.h"
#include "uikit/UiTestDriver.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <string>

namespace mainwndtest {
namespace {

class MainWndKeys : public MainWndFixture {
protected:
    // Clears the device-root override and the message hook before the base fixture closes the
    // window. The hook's lambda captures this, so a message shown after the fixture is gone would
    // otherwise write into a dead object, and the override would leak into the next test.
    void TearDown() override {
        qunsetenv("TIVREL_DEVICE_ROOT");
        CDeviceProfileUI::SetMessageFunction({});
        MainWndFixture::TearDown();
    }

    void OpenWithMouse() {
        // Every message box goes through this lambda. The text is appended to messages. A question
        // box (MSG_BUTTONS_QUESTION) gets the reply held in answer, and any other box gets
        // MSG_RESULT_CONFIRM, so tests can check which texts appeared and steer the answer to
        // questions.
        CDeviceProfileUI::SetMessageFunction(
            [this](QWidget*, const QString& text, bool, int buttons) -> UINT {
                messages << text;
                return buttons == MSG_BUTTONS_QUESTION ? answer : MSG_RESULT_CONFIRM;
            });
        OpenWindow();
        ASSERT_EQ(Sim("plug mouse cable"), "ok");
        // Waits up to 3000 ms for the mouse's device item and then for its protocol. The driver
        // and the key panel are only fetched once the page exists and can talk to the mouse.
        ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 3000));
        mouse = dynamic_cast<MousePage*>(MouseDevicePage());
        ASSERT_NE(mouse, nullptr);
        ASSERT_TRUE(WaitFor([this] { return mouse->Protocol().Ready(); }, 3000));
        ui = std::make_unique<UiTestDriver>(Pm());
        // Each test starts on the key function page, so keys is taken after that tab has been
        // clicked.
        ASSERT_TRUE(ui->Click(QStringLiteral("key_Op_tab")));
        keys = mouse->KeyPanel();
        ASSERT_NE(keys, nullptr);
    }

    // Entry key of the mouse's key table, once the page's writes are done.
    std::string KeyEntry(int key) {
        // Pending device work is settled first so the simulator's table holds what the last UI
        // action queued. Without this the read could still show the previous entry.
        EXPECT_TRUE(mouse->SettleDeviceWork());
        const std::string hex = Sim("keys mouse");
        // The simulator sends six hex characters (three bytes) per key. If the reply is too short
        // for the key, it is returned whole so the failing expectation shows it.
        if (hex.size() < static_cast<std::size_t>(6 * (key + 1)))
            return hex;
        // For key 4 this takes characters 24 to 29, so "30cd00" becomes "30 cd 00".
        const std::string e = hex.substr(static_cast<std::size_t>(6 * key), 6);
        return e.substr(0, 2) + " " + e.substr(2, 2) + " " + e.substr(4, 2);
    }
    // The combo is picked by the item the panel gives for a category, so tests name categories
    // rather than row positions in the list.
    void Choose(int category) {
        ASSERT_TRUE(ui->PickComboItem(QStringLiteral("keyset_function_combo"),
                                      keys->ItemOfCategory(category)));
    }
    // Rereads the profile file on every call and returns the first Device entry, so it shows only
    // what has been saved.
    Json::Value Section() { return ReadJsonFile(mouse->GetProfilePath())["Device"][0]; }
    // Expects the name to refer to a CEditUI.
    QString EditText(const char* name) { return qobject_cast<CEditUI*>(Find(name))->GetText(); }

    MousePage* mouse = nullptr;
    CKeySetControlUI* keys = nullptr;
    std::unique_ptr<UiTestDriver> ui;
    // Texts of every message box shown so far, in order.
    QStringList messages;
    // The reply to question boxes; tests set it before deleting a macro.
    UINT answer = MSG_RESULT_CONFIRM;
};

TEST_F(MainWndKeys, FunctionsReachTheMouseAtOnceAndTheProfileAtCommit) {
    OpenWithMouse();
    // The panel stays hidden until a key is picked. Once it opens, the commands are off because
    // nothing differs from the saved key yet.
    EXPECT_FALSE(keys->IsPanelShown());
    ASSERT_TRUE(ui->Click(QStringLiteral("key_3")));
    EXPECT_TRUE(keys->IsPanelShown());
    EXPECT_FALSE(keys->CommandsEnabled());

    // Button 3 is the mouse's key 4.
    Choose(7);
    // The media item is written to the mouse as soon as it is picked. The key now differs from the
    // profile, so the commands turn on.
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("keyset_media_combo"), 1));
    EXPECT_EQ(KeyEntry(4), "30 cd 00");
    EXPECT_TRUE(keys->CommandsEnabled());

    Choose(11);
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("keyset_combokey_combo"), 0));
    EXPECT_EQ(KeyEntry(4), "20 10 12");

    Choose(1);
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("keyset_mousekey_combo"), 2));
    EXPECT_EQ(KeyEntry(4), "10 02 00");

    Choose(5);
    // An interval of 0 is not kept: after focus out the box shows 2, as checked below. The count 3
    // is committed the same way.
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("keyset_mousefire_interval_edit"), "0"));
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("keyset_mousefire_interval_edit")));
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("keyset_mousefire_num_edit"), "3"));
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("keyset_mousefire_num_edit")));
    EXPECT_EQ(KeyEntry(4), "14 02 03");
    EXPECT_EQ(EditText("keyset_mousefire_interval_edit"), QStringLiteral("2"));

    // The profile's KeyList is indexed by the button (3), the mouse's table by its key (4). The
    // packed value 0x140203 holds the same three bytes as the table entry "14 02 03".
    const Json::UInt before = Section()["KeyList"][3]["Assignment"].asUInt();
    EXPECT_NE(before, 0x140203u) << "nothing is saved before the commit";
    // Only the commit writes the profile. Afterwards the commands turn off, and no message box
    // appears.
    ASSERT_TRUE(ui->Click(QStringLiteral("key_butt_prosave")));
    EXPECT_EQ(Section()["KeyList"][3]["Assignment"].asUInt(), 0x140203u);
    EXPECT_FALSE(keys->CommandsEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // Cancel shows the key as it is; the factory command shows the factory function.
    ASSERT_TRUE(ui->Click(QStringLiteral("key_butt_keydefalut")));
    // The factory command shows category 0 without committing anything. Cancel brings back
    // category 5, the mouse-fire setting saved above.
    EXPECT_EQ(keys->SelectedCategory(), 0);
    ASSERT_TRUE(ui->Click(QStringLiteral("key_butt_keycancel")));
    EXPECT_EQ(keys->SelectedCategory(), 5);
    EXPECT_FALSE(keys->CommandsEnabled());

    // Another function page hides the panel until a key is picked again.
    ASSERT_TRUE(ui->Click(QStringLiteral("deng_Op_tab")));
    ASSERT_TRUE(ui->Click(QStringLiteral("key_Op_tab")));
    EXPECT_FALSE(keys->IsPanelShown());
}

TEST_F(MainWndKeys, TheOnlyLeftButtonCannotBePicked) {
    OpenWithMouse();
    // Picking key_0 while it is the only such button shows message_text_6 once and leaves no key
    // open for editing (-1).
    ASSERT_TRUE(ui->Click(QStringLiteral("key_0")));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("message_text_6"));
    EXPECT_FALSE(keys->IsPanelShown());
    EXPECT_EQ(mouse->KeyForEditing(), -1);

    // With a second left button, either may change.
    ASSERT_TRUE(ui->Click(QStringLiteral("key_3")));
    Choose(1);
    // Key 4 becomes mouse item 0 ("10 01 00"). Key_0 can then be opened with no new message.
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("keyset_mousekey_combo"), 0));
    EXPECT_EQ(KeyEntry(4), "10 01 00");
    ASSERT_TRUE(ui->Click(QStringLiteral("key_0")));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(keys->IsPanelShown());
}

TEST_F(MainWndKeys, CommitWritesTheMacrosTheKeysUse) {
    OpenWithMouse();
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_Op_tab")));
    // Adding a macro grows the key panel's macro list at once.
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_name_add")));
    CMacroControlUI* macros = mouse->MacroPanel();
    ASSERT_EQ(macros->Names().size(), 1);
    EXPECT_EQ(keys->MacroItemCount(), 1) << "the key panel's list follows";
    // Three clicks insert three events. The store on disk already holds them before any commit,
    // read through the first index entry's guid.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ui->Click(QStringLiteral("macro_inset_moveleftkey_btn")));
    }
    EXPECT_EQ(MacroStore(macros->Folder())
                  .LoadEvents(MacroStore(macros->Folder()).LoadIndex()[0].guid)
                  .size(),
              3);

    ASSERT_TRUE(ui->Click(QStringLiteral("key_Op_tab")));
    ASSERT_TRUE(ui->Click(QStringLiteral("key_3")));
    // Category 9 with macro 0, item 4 of the over combo and a cycle count of 3 becomes entry "71
    // 00 03" and packed 0x710003. The simulator's own check of the written macros must also answer
    // "ok".
    Choose(9);
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("keyset_macro_combo"), 0));
    ASSERT_TRUE(ui->PickComboItem(QStringLiteral("keyset_macro_over_combo"), 4));
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("keyset_macro_cycle_edit"), "3"));
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("keyset_macro_cycle_edit")));
    ASSERT_TRUE(ui->Click(QStringLiteral("key_butt_prosave")));
    EXPECT_EQ(KeyEntry(4), "71 00 03");
    EXPECT_EQ(Sim("macros mouse check"), "ok");
    EXPECT_EQ(Section()["KeyList"][3]["Assignment"].asUInt(), 0x710003u);
}

TEST_F(MainWndKeys, MacrosTooLargeForTheMouseLeaveEverythingPending) {
    OpenWithMouse();
    // Three full macros on buttons 3, 4 and 5: more than the mouse's 2048 bytes.
    MacroStore store(mouse->DeviceFolder());
    QList<MacroEvent> events;
    // Each event alternates down and up, 250 per macro.
    for (int i = 0; i < 250; ++i) {
        MacroEvent e;
        e.down = i % 2 == 0;
        e.type = 10;
        e.button = 4;
        e.delay = 10;
        events.append(e);
    }
    std::vector<KeyListEntry> current = mouse->KeyEntries();
    // Buttons 3, 4 and 5 are bound to macros 0, 1 and 2. For example, m = 2 gives 0x700000 | 0x200
    // = 0x700200 on button 5.
    for (int m = 0; m < 3; ++m) {
        const QString guid = store.AppendEntry(QStringLiteral("big_%1").arg(m));
        ASSERT_EQ(store.SaveMacro(guid, QStringLiteral("big_%1").arg(m), events),
                  MacroStore::SaveStatus::Saved);
        current[static_cast<std::size_t>(3 + m)].current =
            KeyAssignment::FromPacked(WORD(3 + m), 0x700000u | DWORD(m) << 8);
    }
    const std::string before = KeyEntry(4);
    // The bindings are stored and the commands turned on, as a user change would do, so the commit
    // has something pending.
    mouse->StoreKeyList(current);
    keys->EnableCommands(true);
    ASSERT_TRUE(ui->Click(QStringLiteral("key_butt_prosave")));
    // Exactly one message appears. It must be the formatted text: no "%d" left, not the message
    // key, and containing a digit.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].contains(QLatin1String("%d"))) << messages[0].toStdString();
    EXPECT_FALSE(messages[0].startsWith(QLatin1String("message_text"))) << "the text, not its key";
    EXPECT_TRUE(messages[0].contains(QRegularExpression(QStringLiteral("\\d"))))
        << "with the count";
    // The failed commit writes nothing to the key table and keeps the change pending.
    EXPECT_EQ(KeyEntry(4), before) << "the key table is left alone";
    EXPECT_TRUE(keys->CommandsEnabled()) << "still pending";
}

TEST_F(MainWndKeys, DeletingAMacroMovesEveryProfilesBindings) {
    OpenWithMouse();
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_Op_tab")));
    // Adds four macros, indices 0 to 3.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_name_add")));
    }
    // Macro 1 (0-based) goes: a second profile binds macros 1, 2 and 3, the current one
    // macro 3.
    ProfileListFile list(mouse->DeviceFolder(), mouse->DefaultDataFile());
    const QString other = list.Append(QStringLiteral("other"));
    ASSERT_FALSE(other.isEmpty());
    const QString otherPath = list.ProfilePathOf(other);
    Json::Value doc = ReadJsonFile(otherPath);
    Json::Value& otherKeys = doc["Device"][0]["KeyList"];
    // The middle byte names the macro: 0x700100 binds macro 1, 0x710205 macro 2, 0x700300 macro 3.
    otherKeys[3]["Assignment"] = 0x700100u;
    otherKeys[4]["Assignment"] = 0x710205u;
    otherKeys[5]["Assignment"] = 0x700300u;
    ASSERT_TRUE(WriteJsonFile(otherPath, doc));

    std::vector<KeyListEntry> current = mouse->KeyEntries();
    // The current profile binds macro 3 on button 3, so macro 1 is not in use here.
    current[3].current = KeyAssignment::FromPacked(current[3].current.button, 0x700300u);
    mouse->StoreKeyList(current);

    auto* names = mouse->MacroPanel();
    ASSERT_TRUE(ui->ClickListItem(QStringLiteral("macro_name_list"), 1));
    answer = MSG_RESULT_CONFIRM;
    // Only message_text_4 appears: with no binding to macro 1 in the current profile, there is no
    // second question.
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_name_sub")));
    EXPECT_EQ(messages.last(), QStringLiteral("message_text_4")) << "not in use here: no question";
    ASSERT_EQ(names->Names().size(), 3);
    EXPECT_EQ(keys->MacroItemCount(), 3);

    const Json::Value otherAfter = ReadJsonFile(otherPath)["Device"][0]["KeyList"];
    // The deleted macro's binding falls back to DefaultAssignment. Higher indices shift down by
    // one: 0x710205 becomes 0x710105 and 0x700300 becomes 0x700200. The current profile follows
    // the same shift, and is both saved and written.
    EXPECT_EQ(otherAfter[3]["Assignment"].asUInt(), otherAfter[3]["DefaultAssignment"].asUInt());
    EXPECT_EQ(otherAfter[4]["Assignment"].asUInt(), 0x710105u);
    EXPECT_EQ(otherAfter[5]["Assignment"].asUInt(), 0x700200u);
    EXPECT_EQ(mouse->KeyEntries()[3].current.Packed(), 0x700200u);
    EXPECT_EQ(Section()["KeyList"][3]["Assignment"].asUInt(), 0x700200u) << "saved and written";
    EXPECT_EQ(KeyEntry(4), "70 00 00") << "the only macro used is the image's first";

    // In use by the current profile: a second question; declining changes nothing.
    ASSERT_TRUE(ui->ClickListItem(QStringLiteral("macro_name_list"), 2));
    messages.clear();
    answer = MSG_RESULT_CANCEL;
    int asked = 0;
    // Replaces the hook with a counter: the first message is confirmed and the second cancelled,
    // so answer no longer matters here.
    CDeviceProfileUI::SetMessageFunction([&](QWidget*, const QString& text, bool, int) -> UINT {
        messages << text;
        return ++asked == 1 ? MSG_RESULT_CONFIRM : MSG_RESULT_CANCEL;
    });
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_name_sub")));
    // Both questions are shown. Declining the second leaves the names, the current binding and the
    // other profile's file unchanged.
    EXPECT_EQ(messages, (QStringList{"message_text_4", "message_text_2"}));
    EXPECT_EQ(names->Names().size(), 3);
    EXPECT_EQ(mouse->KeyEntries()[3].current.Packed(), 0x700200u);
    EXPECT_EQ(ReadJsonFile(otherPath)["Device"][0]["KeyList"][5]["Assignment"].asUInt(), 0x700200u);
}

TEST_F(MainWndKeys, CapturesAKeyWhileTheKeyBoxHasTheFocus) {
    OpenWithMouse();
    ASSERT_TRUE(ui->Click(QStringLiteral("key_3")));
    // Category 6 uses the key box. The hook stays off until that box takes the focus, and then it
    // runs in single-key mode.
    Choose(6);
    CDeviceHook& hook = window->Macros().Hook();
    EXPECT_FALSE(hook.IsInstalled());
    ASSERT_TRUE(ui->FocusIn(QStringLiteral("keyset_keyboard_text_edit")));
    ASSERT_TRUE(hook.IsInstalled());
    EXPECT_EQ(hook.HookMode(), UINT{CDeviceHook::kSingleKey});

    ASSERT_TRUE(ui->Select(QStringLiteral("key_ComBox_check_1")));
    QWidget* box = qobject_cast<CEditUI*>(Find("keyset_keyboard_text_edit"))->GetLineEdit();
    ASSERT_TRUE(UiTestDriver::SendInputKey(box, 30, true)); // A
    ASSERT_TRUE(UiTestDriver::SendInputKey(box, 30, false));
    // After the key is pressed and released, the mouse's entry, the box text and the panel's key
    // text all show the captured key.
    EXPECT_EQ(KeyEntry(4), "20 01 04");
    EXPECT_EQ(EditText("keyset_keyboard_text_edit"), QStringLiteral("A"));
    EXPECT_EQ(keys->KeyText(), QStringLiteral("A")) << "the typed letter did not reach the box";

    ASSERT_TRUE(UiTestDriver::SendInputKey(box, 54, true)); // right Shift
    UiTestDriver::SendInputKey(box, 54, false);
    // Modifier keys change the selected modifier, not the captured key: right Shift selects 2,
    // right Ctrl selects 1.
    EXPECT_EQ(keys->SelectedModifier(), 2);
    ASSERT_TRUE(UiTestDriver::SendInputKey(box, 97, true)); // right Ctrl
    UiTestDriver::SendInputKey(box, 97, false);
    EXPECT_EQ(keys->SelectedModifier(), 1);

    // Losing the focus removes the hook.
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("keyset_keyboard_text_edit")));
    EXPECT_FALSE(hook.IsInstalled());
}

TEST_F(MainWndKeys, RecordsFromTheWindowAndLocksTheListsMeanwhile) {
    OpenWithMouse();
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_Op_tab")));
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_name_add")));
    CMacroControlUI* macros = mouse->MacroPanel();
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_starredio")));
    // While recording, the device list is disabled.
    ASSERT_TRUE(window->Macros().IsRecording());
    EXPECT_FALSE(Find("device_select_layout")->IsEnabled());

    QWidget* host = window->GetHWND();
    // The repeated down press is recorded only once. The result is four rows: A down, A up,
    // forward, back.
    ASSERT_TRUE(UiTestDriver::SendInputKey(host, 30, true));
    ASSERT_TRUE(UiTestDriver::SendInputKey(host, 30, true)); // held
    ASSERT_TRUE(UiTestDriver::SendInputKey(host, 30, false));
    ASSERT_TRUE(UiTestDriver::SendInputButton(host, QPoint(2, 2), Qt::ForwardButton, true));
    ASSERT_TRUE(UiTestDriver::SendInputButton(host, QPoint(2, 2), Qt::BackButton, true));
    // Stopping removes the hook, enables the list again, marks the key settings pending and saves
    // the four events.
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_stopredio")));
    EXPECT_FALSE(window->Macros().IsRecording());
    EXPECT_FALSE(window->Macros().Hook().IsInstalled());
    EXPECT_TRUE(Find("device_select_layout")->IsEnabled());
    EXPECT_TRUE(keys->CommandsEnabled()) << "recording marks the key settings pending";

    QStringList rows;
    for (int i = 0; i < macros->ActionCount(); ++i)
        rows << macros->ActionRow(i)->NameKey();
    EXPECT_EQ(rows, (QStringList{"keyboard_key_A", "keyboard_key_A", "mouse_key_forward",
                                 "mouse_key_back"}));
    const QString guid = MacroStore(macros->Folder()).LoadIndex()[0].guid;
    EXPECT_EQ(MacroStore(macros->Folder()).LoadEvents(guid).size(), 4) << "saved at the stop";

    // A row's menu inserts a click after that row.
    ASSERT_TRUE(ui->RightClick(QStringLiteral("macro_action")));
    ASSERT_TRUE(UiTestDriver::IsMenuOpen());
    ASSERT_TRUE(UiTestDriver::ChooseOpenMenuItem(QStringLiteral("left_click")));
    ASSERT_TRUE(WaitFor([macros] { return macros->ActionCount() == 6; }, 2000));
    EXPECT_EQ(macros->ActionRow(1)->NameKey(), QStringLiteral("mouse_key_left"));
    EXPECT_TRUE(macros->ActionRow(1)->Event().down);
    EXPECT_FALSE(macros->ActionRow(2)->Event().down);
}

TEST_F(MainWndKeys, SaysOnceWhenTheInputDevicesCannotBeRead) {
    // The simulator's root has no event nodes: the whole desktop cannot be read.
    qputenv("TIVREL_DEVICE_ROOT", simDir.path().toUtf8());
    OpenWithMouse();
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_Op_tab")));
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_name_add")));
    // System-wide capture is turned on before recording starts.
    ASSERT_TRUE(ui->Select(QStringLiteral("macro_check_desktop")));
    EXPECT_TRUE(CMacroControlUI::SystemWideCapture());

    // Starting shows the notice with the window-only text. The single key down sent to the window
    // is still recorded as one action.
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_starredio")));
    EXPECT_TRUE(window->Macros().Hook().SystemWideUnavailable());
    CControlUI* notice = Find("macro_capture_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->IsVisible());
    EXPECT_EQ(notice->GetRawText(), QStringLiteral("macro_capture_window_only"));
    ASSERT_TRUE(UiTestDriver::SendInputKey(window->GetHWND(), 30, true));
    ASSERT_TRUE(ui->Click(QStringLiteral("macro_btn_stopredio")));
    EXPECT_EQ(mouse->MacroPanel()->ActionCount(), 1) << "recorded from the window";
}

} // namespace
} // namespace mainwndtest
