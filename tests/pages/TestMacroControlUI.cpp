// The macro editor built from the skin's own layout over a macro folder: the macro list
// operations, saving and editing actions, and recording key and mouse events.

#include "macro/MacroFile.h"
#include "pages/CMacroControlUI.h"
#include "support/ProgramControls.h"
#include "uikit/CButtonUI.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CEditUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Scan code that the recording tests expect to come out as the row name keyboard_key_A.
constexpr WORD kKeyA = 0x1E;
// Mouse message codes handed to OnMouseEvent: the left pair gives mouse_key_left rows, and the X
// pair gives the forward row with an xButton of 2 and the back row with 1.
constexpr WORD kLeftDown = 0x0201;
constexpr WORD kLeftUp = 0x0202;
constexpr WORD kXDown = 0x020B;
constexpr WORD kXUp = 0x020C;
// StartRecording on the start button returns this mode, so the recording tests compare its result
// with it.
constexpr UINT kAppend = CMacroControlUI::kRecordAppend;

class MacroControlTest : public ::testing::Test {
protected:
    // The skin path, resources, language and program controls are set up before the builder reads
    // MacroControl.xml, and the manager is given the window before it builds.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
        auto* res = CResourceManager::GetInstance();
        res->LoadResource(QStringLiteral("res.xml"));
        ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_en.xml")));
        RegisterProgramControls();
        manager.Init(&window);
        CDialogBuilder builder;
        panel = qobject_cast<CMacroControlUI*>(builder.Create(
            QStringLiteral("XML\\CustomControlXML\\MacroControl.xml"), {}, nullptr, &manager));
        ASSERT_NE(panel, nullptr);
        manager.AttachDialog(panel);
        window.resize(1000, 600);
        panel->setParent(&window);
        panel->resize(1000, 600);
        // The panel reads time from the fixture's now, so a test sets each measured delay exactly
        // by adding to now between events.
        panel->SetClock([this] { return now; });
        // Each test gets an empty temporary folder, which is why new macros are named from
        // macro_1.
        panel->SetFolder(dir.path() + QLatin1Char('/'));
    }

    // dynamic_cast gives null when the name is missing or the control has another type.
    template <class T> T* Find(const char* name) {
        return dynamic_cast<T*>(panel->FindSubControl(QString::fromLatin1(name)));
    }
    CListUI* Names() { return Find<CListUI>("macro_name_list"); }
    CListUI* Actions() { return Find<CListUI>("macro_action_list"); }
    // Name key, "down"/"up" and delay text of each row.
    QStringList Rows() {
        QStringList rows;
        for (int i = 0; i < panel->ActionCount(); ++i) {
            CMacroActionRowUI* row = panel->ActionRow(i);
            // The fields are joined by single spaces, so a row reads like "mouse_key_left down
            // 50", and MovesActions splits on ' ' to get the name key.
            rows << QStringLiteral("%1 %2 %3")
                        .arg(row->NameKey(),
                             row->Event().down ? QStringLiteral("down") : QStringLiteral("up"),
                             row->DelayText());
        }
        return rows;
    }
    // ASSERT_TRUE in a void helper returns only from the helper, so the test goes on after a
    // refused add.
    void AddMacros(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(panel->AddMacro());
    }
    // The selected macro's events are read back from disk through its list item's user data, so
    // tests see what Save wrote, not the rows on screen.
    QList<MacroEvent> Saved() {
        return panel->Store().LoadEvents(Names()->GetItemAt(panel->SelectedMacro())->GetUserData());
    }
    // Feeds an event in the panel's own current recording mode.
    void Key(bool press, WORD scan = kKeyA, bool extended = false) {
        panel->OnKeyEvent(panel->RecordingMode(), press, scan, extended);
    }
    // The default point (-100,-100) lies outside the panel, away from the stop button;
    // TheStopClickIsNotRecorded passes the button's centre instead.
    void Mouse(WORD message, WORD xButton = 0, QPoint at = {-100, -100}) {
        panel->OnMouseEvent(panel->RecordingMode(), message, xButton, at);
    }

    QTemporaryDir dir;
    QWidget window;
    CPaintManagerUI manager;
    CMacroControlUI* panel = nullptr;
    qint64 now = 1000;
};

TEST_F(MacroControlTest, MacroListAddsRenamesAndDeletes) {
    // With no macro the action layout is disabled; the first added macro enables it.
    EXPECT_FALSE(Find<CControlUI>("macro_action_layout")->IsEnabled());
    AddMacros(3);
    EXPECT_EQ(panel->Names(), (QStringList{"macro_1", "macro_2", "macro_3"}));
    // The newest macro is selected: index 2 of three.
    EXPECT_EQ(panel->SelectedMacro(), 2);
    EXPECT_TRUE(Find<CControlUI>("macro_action_layout")->IsEnabled());

    auto* name = Find<CEditUI>("macro_edit_macroname");
    using R = CMacroControlUI::RenameResult;
    // The text is trimmed and compared without case, so it matches the selected macro's own name
    // macro_3 and is refused.
    name->SetText(QStringLiteral("  MACRO_3 "));
    EXPECT_EQ(panel->RenameMacro(), R::NameInUse) << "its own name, in another case";
    name->SetText(QStringLiteral("   "));
    EXPECT_EQ(panel->RenameMacro(), R::Ignored);
    name->SetText(QStringLiteral(" fire "));
    EXPECT_EQ(panel->RenameMacro(), R::Renamed);
    EXPECT_EQ(panel->Names().last(), QStringLiteral("fire"));
    // A new MacroStore over the same folder reads the rename back from disk.
    EXPECT_EQ(MacroStore(panel->Folder()).Names().last(), QStringLiteral("fire"));

    Names()->SelectItem(1);
    panel->SelectMacro();
    // DeleteMacro returns the index it removed, here 1, and the selection moves to row 0, whose
    // name fills the edit.
    EXPECT_EQ(panel->DeleteMacro(), 1);
    EXPECT_EQ(panel->Names(), (QStringList{"macro_1", "fire"}));
    EXPECT_EQ(panel->SelectedMacro(), 0);
    EXPECT_EQ(name->GetText(), QStringLiteral("macro_1"));

    // Each of these removes row 0; once the list is empty, both layouts turn off, the name edit
    // clears, and a further delete returns -1.
    EXPECT_EQ(panel->DeleteMacro(), 0);
    EXPECT_EQ(panel->DeleteMacro(), 0);
    EXPECT_TRUE(panel->Names().isEmpty());
    EXPECT_FALSE(Find<CControlUI>("macro_action_layout")->IsEnabled());
    EXPECT_FALSE(Find<CControlUI>("mouse_move_layout")->IsEnabled());
    EXPECT_TRUE(name->GetText().isEmpty());
    EXPECT_EQ(panel->DeleteMacro(), -1);
}

TEST_F(MacroControlTest, FiftyMacrosAtMost) {
    // The fifty-first AddMacro returns false and adds nothing.
    AddMacros(50);
    EXPECT_FALSE(panel->AddMacro());
    EXPECT_EQ(panel->Names().size(), 50);
}

TEST_F(MacroControlTest, InsertsMouseActionsAfterTheSelectedRow) {
    AddMacros(1);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(panel->InsertMouseAction(QStringLiteral("middle_down")));
    // Rows are 0 to 3; with row 3 selected the click's down and up rows land at 4 and 5, and the
    // selection ends on the last one inserted.
    Actions()->SelectItem(3);
    ASSERT_TRUE(panel->InsertMouseAction(QStringLiteral("left_click")));
    const QStringList rows = Rows();
    EXPECT_EQ(rows[4], QStringLiteral("mouse_key_left down 50"));
    EXPECT_EQ(rows[5], QStringLiteral("mouse_key_left up 50"));
    EXPECT_EQ(panel->SelectedAction(), 5);
    EXPECT_FALSE(panel->InsertMouseAction(QStringLiteral("left_twice")));

    // Nothing selected: after the first row.
    Actions()->SelectItem(-1);
    // With no selection the new row goes after row 0, so it lands at index 1.
    ASSERT_TRUE(panel->InsertMouseAction(QStringLiteral("back_up")));
    EXPECT_EQ(Rows()[1], QStringLiteral("mouse_key_back up 50"));
    EXPECT_EQ(panel->ActionRow(1)->Event().button, 0x08);

    // A distance keeps to a byte and the edit shows what was taken.
    Find<CEditUI>("mouse_x_left_edit")->SetText(QStringLiteral("300"));
    // 300 does not fit a byte: the row stores 255 as its button value and the edit is rewritten to
    // 255.
    ASSERT_TRUE(panel->InsertMove(QStringLiteral("macro_inset_moveleftkey_btn")));
    const MacroEvent move = panel->ActionRow(panel->SelectedAction())->Event();
    EXPECT_EQ(move.button, 255);
    EXPECT_TRUE(move.down);
    EXPECT_EQ(move.type, 4);
    EXPECT_EQ(Find<CEditUI>("mouse_x_left_edit")->GetText(), QStringLiteral("255"));
}

TEST_F(MacroControlTest, SavesDelaysAndRefusesTooManyActions) {
    AddMacros(1);
    for (int i = 0; i < 3; ++i)
        panel->InsertMouseAction(QStringLiteral("right_down"));
    // An empty delay saves as 0 and its edit is rewritten to "0"; "007" saves as 7.
    panel->ActionRow(1)->findChild<CEditUI*>()->SetText(QString());
    panel->ActionRow(2)->findChild<CEditUI*>()->SetText(QStringLiteral("007"));
    ASSERT_EQ(panel->Save().status, CMacroControlUI::SaveResult::Saved);
    const QList<MacroEvent> saved = Saved();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[1].delay, 0);
    EXPECT_EQ(saved[2].delay, 7);
    EXPECT_EQ(panel->ActionRow(1)->DelayText(), QStringLiteral("0"));
    // The saved file is JSON text; the checks look for a Version of 64 and for a delay written as
    // a string.
    QFile file(panel->Store().MacroPath(Names()->GetItemAt(0)->GetUserData()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\"Version\" : 64")) << text.constData();
    EXPECT_TRUE(text.contains("\"Delay\" : \"0\""));

    // 251 rows is one over the 250 Save accepts: Save reports an excess of 1 and leaves the file
    // holding its three events, and after one row is removed all 250 are saved.
    while (panel->ActionCount() < 251)
        panel->InsertMouseAction(QStringLiteral("right_up"));
    const CMacroControlUI::SaveResult refused = panel->Save();
    EXPECT_EQ(refused.status, CMacroControlUI::SaveResult::TooManyActions);
    EXPECT_EQ(refused.excess, 1);
    EXPECT_EQ(Saved().size(), 3) << "the file is unchanged";
    panel->DeleteAction();
    EXPECT_EQ(panel->Save().status, CMacroControlUI::SaveResult::Saved);
    EXPECT_EQ(Saved().size(), 250);
}

TEST_F(MacroControlTest, MovesActions) {
    AddMacros(1);
    for (const char* c : {"left_down", "right_down", "middle_down"})
        panel->InsertMouseAction(QString::fromLatin1(c));
    // Rows: left, right, middle; middle selected.
    panel->ActionRow(2)->findChild<CEditUI*>()->SetText(QStringLiteral("123"));
    // Middle moves from index 2 to 0, taking its typed 123. Up at the top stays at 0, and Bottom
    // puts it at 2. Down at the bottom leaves it there, and Up then moves it to 1.
    panel->MoveAction(CMacroControlUI::Move::Top);
    EXPECT_EQ(Rows()[0], QStringLiteral("mouse_key_middle down 123"))
        << "a typed delay moves along";
    EXPECT_TRUE(panel->ActionRow(0)->IsVisible());
    EXPECT_EQ(panel->SelectedAction(), 0);
    panel->MoveAction(CMacroControlUI::Move::Up);
    EXPECT_EQ(panel->SelectedAction(), 0);
    panel->MoveAction(CMacroControlUI::Move::Bottom);
    EXPECT_EQ(panel->SelectedAction(), 2);
    panel->MoveAction(CMacroControlUI::Move::Down);
    panel->MoveAction(CMacroControlUI::Move::Up);
    EXPECT_EQ(Rows()[1].section(' ', 0, 0), QStringLiteral("mouse_key_middle"));
    // Clearing every row also clears the selection to -1.
    panel->DeleteAllActions();
    EXPECT_EQ(panel->ActionCount(), 0);
    EXPECT_EQ(panel->SelectedAction(), -1);
}

TEST_F(MacroControlTest, RecordsKeysAndButtonsWithMeasuredDelays) {
    AddMacros(1);
    // Starting swaps the start button for the stop button, and the delay mode is the measured one.
    ASSERT_EQ(panel->StartRecording(QStringLiteral("macro_btn_starredio")), kAppend);
    EXPECT_FALSE(Find<CControlUI>("macro_btn_starredio")->IsVisible());
    EXPECT_TRUE(Find<CControlUI>("macro_btn_stopredio")->IsVisible());
    EXPECT_EQ(panel->CurrentDelayMode(), CMacroControlUI::kDelayMeasured);

    // Each row's delay is the time until the next recorded event, so the 40 ms before the first
    // press is not counted. The press holds 300 ms until the release, and the release holds 20 ms
    // until the left press. The repeat press and the second left press add no rows, and the last
    // row gets 0.
    now += 40;
    Key(true);
    now += 300;
    Key(true); // held: auto-repeat
    Key(false);
    now += 20;
    Mouse(kLeftDown);
    Mouse(kLeftDown);
    now += 5;
    Mouse(kLeftUp);
    // Forward then back: both X button messages, two rows.
    Mouse(kXDown, 2);
    Mouse(kXDown, 1);
    Key(true, 0x3A); // Caps Lock is recorded like any key
    Key(true, 0x7F); // no table row
    panel->StopRecording();
    EXPECT_TRUE(Find<CControlUI>("macro_btn_starredio")->IsVisible());

    EXPECT_EQ(Rows(), (QStringList{"keyboard_key_A down 300", "keyboard_key_A up 20",
                                   "mouse_key_left down 5", "mouse_key_left up 0",
                                   "mouse_key_forward down 0", "mouse_key_back down 0",
                                   "keyboard_key_Caplk down 0"}));
    // Rows are styled by source, keyboard or mouse, and by direction.
    EXPECT_EQ(panel->ActionRow(0)->NameStyle(), QStringLiteral("macro_label_keyboard_style"));
    EXPECT_EQ(panel->ActionRow(2)->NameStyle(), QStringLiteral("macro_label_mouse_style"));
    EXPECT_EQ(panel->ActionRow(1)->DirectionStyle(), QStringLiteral("macro_label_up_style"));

    // The next recording keeps its first left press (the last one left the filters set).
    ASSERT_EQ(panel->StartRecording(QStringLiteral("macro_btn_starredio")), kAppend);
    Mouse(kLeftDown);
    Key(true);
    panel->StopRecording();
    EXPECT_EQ(panel->ActionCount(), 9);
}

TEST_F(MacroControlTest, TheStopClickIsNotRecorded) {
    AddMacros(1);
    panel->StartRecording(QStringLiteral("macro_btn_starredio"));
    // The window is shown so that the stop button maps to real global coordinates; its press and
    // release add no row.
    window.show();
    auto* stop = Find<CControlUI>("macro_btn_stopredio");
    ASSERT_TRUE(stop->isVisible());
    const QPoint onStop = stop->mapToGlobal(stop->rect().center());
    Mouse(kLeftDown, 0, onStop);
    Mouse(kLeftUp, 0, onStop);
    EXPECT_EQ(panel->ActionCount(), 0);
}

TEST_F(MacroControlTest, FixedAndZeroDelaysAndInsertingBefore) {
    AddMacros(1);
    // With the fixed-delay option on, starting clamps 70000 to 65535, writes that back to the
    // edit, and gives it to every recorded row.
    Find<COptionUI>("macro_check_time")->Selected(true);
    Find<CEditUI>("macro_fixed_time_edit")->SetText(QStringLiteral("70000"));
    panel->StartRecording(QStringLiteral("macro_btn_starredio"));
    EXPECT_EQ(panel->FixedDelay(), 65535);
    EXPECT_EQ(Find<CEditUI>("macro_fixed_time_edit")->GetText(), QStringLiteral("65535"));
    Key(true);
    Key(false);
    panel->StopRecording();
    EXPECT_EQ(Rows(), (QStringList{"keyboard_key_A down 65535", "keyboard_key_A up 65535"}));

    // Before row 0: the new row takes delay 0 and the others keep theirs.
    Actions()->SelectItem(0);
    // This button returns kRecordBefore: the new row takes the selected row's place with delay 0,
    // pushing row 0 down to 1.
    ASSERT_EQ(panel->StartRecording(QStringLiteral("redio_previous_ignore_time")),
              CMacroControlUI::kRecordBefore);
    Key(true, 0x30);
    panel->StopRecording();
    EXPECT_EQ(Rows(), (QStringList{"keyboard_key_B down 0", "keyboard_key_A down 65535",
                                   "keyboard_key_A up 65535"}));
    EXPECT_EQ(panel->SelectedAction(), 1) << "the row that was selected stays selected";

    // Replace: the key changes, the direction and the delay stay.
    ASSERT_EQ(panel->StartRecording(QStringLiteral("macro_action_edit")),
              CMacroControlUI::kRecordReplace);
    Key(false, 0x2E); // C released
    panel->StopRecording();
    // Replacing changes only the name key, so the count stays 3 and row 1 keeps "down" and 65535.
    EXPECT_EQ(Rows()[1], QStringLiteral("keyboard_key_C down 65535"));
    EXPECT_EQ(panel->ActionCount(), 3);
}

TEST_F(MacroControlTest, RecordingAfterNeedsASelectedRow) {
    AddMacros(1);
    // The list is empty, so nothing is selected and recording after a row adds nothing.
    panel->StartRecording(QStringLiteral("redio_later_record_time"));
    Key(true);
    panel->StopRecording();
    EXPECT_EQ(panel->ActionCount(), 0);
    // A name that is none of the recording buttons starts no recording and returns 0.
    EXPECT_EQ(panel->StartRecording(QStringLiteral("macro_btn_save")), 0u);
}

} // namespace
