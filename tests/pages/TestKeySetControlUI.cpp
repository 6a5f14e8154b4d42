// The key assignment panel built from the skin's own layout: what its controls read
// back as, how records show (numbers limited to their fields), key capture, and the
// macro list it keeps.

#include "pages/CKeySetControlUI.h"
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

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a record for button 3 unless told otherwise; ReadsEachCategory expects Read() to keep
// that button number whatever category is chosen.
KeyAssignment Record(BYTE type, BYTE p1, BYTE p2, WORD button = 3) {
    KeyAssignment a;
    a.button = button;
    a.type = type;
    a.p1 = p1;
    a.p2 = p2;
    return a;
}

// Formats type, p1 and p2 as lowercase two-digit hex joined by spaces, so type 0x10, p1 2, p2 0
// gives "10 02 00". The button is left out, and the longest result, eight characters, fits the
// buffer.
std::string Bytes(const KeyAssignment& a) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x %02x %02x", a.type, a.p1, a.p2);
    return text;
}

class KeySetControlTest : public ::testing::Test {
protected:
    // The resource path is set before res.xml and the English language file are loaded from it,
    // and the program's controls are registered before the builder reads KeySetControl.xml.
    void SetUp() override {
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
        auto* res = CResourceManager::GetInstance();
        res->LoadResource(QStringLiteral("res.xml"));
        // A missing language file stops SetUp here, and gtest then does not run the test body.
        ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_en.xml")));
        RegisterProgramControls();
        manager.Init(&window);
        CDialogBuilder builder;
        // qobject_cast yields null when the layout's root is not a CKeySetControlUI, and the next
        // ASSERT turns that into a failure.
        panel = qobject_cast<CKeySetControlUI*>(builder.Create(
            QStringLiteral("XML\\CustomControlXML\\KeySetControl.xml"), {}, nullptr, &manager));
        ASSERT_NE(panel, nullptr);
        manager.AttachDialog(panel);
        // After attaching, the panel looks up its controls, is set to the mouse kind, gets a
        // two-entry macro list and starts from record 20 00 04, with kFactory as the factory
        // record.
        panel->FindControls();
        panel->SetDeviceKind(DEVICE_KIND_MOUSE);
        panel->FillMacroList({QStringLiteral("one"), QStringLiteral("two")});
        panel->SetKey(Record(0x20, 0, 0x04), kFactory);
    }

    // dynamic_cast returns null when the name is absent or the control is of another type.
    template <class T> T* Find(const char* name) {
        return dynamic_cast<T*>(panel->FindSubControl(QString::fromLatin1(name)));
    }
    // Maps the category to its combo item with ItemOfCategory before selecting it; unknown
    // categories, such as 12, map to -1.
    void Category(int category) {
        Find<CComboUI>("keyset_function_combo")->SelectItem(panel->ItemOfCategory(category));
    }
    QString Text(const char* edit) { return Find<CEditUI>(edit)->GetText(); }
    int Selected(const char* combo) { return Find<CComboUI>(combo)->GetCurSel(); }

    // The factory record, type 0x10 with p1 8, which category 0 reads back as and which SetKey
    // shows as category 0.
    static inline const KeyAssignment kFactory = Record(0x10, 0x08, 0);
    QWidget window;
    CPaintManagerUI manager;
    CKeySetControlUI* panel = nullptr;
};

// What the controls read back as; where a number had to be limited, the edit shows the
// limited value.
struct ReadCase {
    const char* what;
    // Category number chosen through the function combo before the controls are set.
    int category;
    // Combo name and the item index to select, in order; an item of -1 leaves no macro chosen.
    std::vector<std::pair<const char*, int>> combos;
    // Edit name and the text typed into it, which may be out of range or not a number.
    std::vector<std::pair<const char*, const char*>> edits;
    // Expected type, p1 and p2, in the form Bytes produces.
    const char* bytes;
    // Edit texts expected after Read(), which writes each limited value back into its edit.
    std::vector<std::pair<const char*, const char*>> shown;
};

// Swing direction 1 with count 200, delay 17 and speed 3 gives p1 0xf3: the delay is limited to 15
// in the high nibble and speed 3 sits in the low nibble. It gives p2 0xff: the count is limited to
// 127, plus the direction bit 0x80. Wheel count 5 downward gives p2 0xfb, which is 256 - 5. A
// wheel count of 0 becomes 1, giving 0xff rather than 0x80.
const ReadCase kReadCases[] = {
    {"mouse button item 2 is the right button",
     1,
     {{"keyset_mousekey_combo", 2}},
     {},
     "10 02 00",
     {}},
    {"media item 1 is play/pause, low byte first",
     7,
     {{"keyset_media_combo", 1}},
     {},
     "30 cd 00",
     {}},
    {"shortcut item 0 is Ctrl+O", 11, {{"keyset_combokey_combo", 0}}, {}, "20 10 12", {}},
    {"DPI cycle", 4, {{"keyset_mousedpi_combo", 2}}, {}, "13 03 00", {}},
    {"wake up", 8, {{"keyset_system_combo", 2}}, {}, "40 04 00", {}},
    {"gun key set 2", 10, {{"keyset_gunkey_combo", 1}}, {}, "72 01 00", {}},
    {"fire interval below 2 is raised",
     5,
     {},
     {{"keyset_mousefire_interval_edit", "0"}, {"keyset_mousefire_num_edit", "3"}},
     "14 02 03",
     {{"keyset_mousefire_interval_edit", "2"}}},
    {"fire interval above a byte is limited",
     5,
     {},
     {{"keyset_mousefire_interval_edit", "300"}, {"keyset_mousefire_num_edit", ""}},
     "14 ff 01",
     {{"keyset_mousefire_interval_edit", "255"}, {"keyset_mousefire_num_edit", "1"}}},
    {"swing: delay 17 and count 200 are limited to their fields",
     2,
     {{"keyset_mouseswing_combo", 1}},
     {{"keyset_mouseswing_num_edit", "200"},
      {"keyset_mouseswing_delay_edit", "17"},
      {"keyset_mouseswing_speed_edit", "3"}},
     "11 f3 ff",
     {{"keyset_mouseswing_num_edit", "127"}, {"keyset_mouseswing_delay_edit", "15"}}},
    {"swing direction 0",
     2,
     {{"keyset_mouseswing_combo", 0}},
     {{"keyset_mouseswing_num_edit", "5"},
      {"keyset_mouseswing_delay_edit", "1"},
      {"keyset_mouseswing_speed_edit", "2"}},
     "11 12 05",
     {}},
    {"wheel count 5 down",
     3,
     {{"keyset_mousewheel_combo", 1}},
     {{"keyset_mousewheel_num_edit", "5"},
      {"keyset_mousewheel_delay_edit", "0"},
      {"keyset_mousewheel_speed_edit", "0"}},
     "12 00 fb",
     {}},
    {"wheel count 0 becomes 1, never 128",
     3,
     {{"keyset_mousewheel_combo", 1}},
     {{"keyset_mousewheel_num_edit", "0"},
      {"keyset_mousewheel_delay_edit", "x"},
      {"keyset_mousewheel_speed_edit", "99"}},
     "12 0f ff",
     {{"keyset_mousewheel_num_edit", "1"}, {"keyset_mousewheel_delay_edit", "0"}}},
    {"macro 1 repeated 3 times",
     9,
     {{"keyset_macro_combo", 1}, {"keyset_macro_over_combo", 4}},
     {{"keyset_macro_cycle_edit", "3"}},
     "71 01 03",
     {}},
    {"macro 0 while held",
     9,
     {{"keyset_macro_combo", 0}, {"keyset_macro_over_combo", 1}},
     {},
     "70 00 01",
     {}},
    {"no macro chosen keeps the record", 9, {{"keyset_macro_combo", -1}}, {}, "20 00 04", {}},
    {"category 0 is the factory function", 0, {}, {}, "10 08 00", {}},
};

TEST_F(KeySetControlTest, ReadsEachCategory) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from record 20 00 04, so the no-macro case expects that record
        // back unchanged.
        panel->SetKey(Record(0x20, 0, 0x04), kFactory);
        Category(c.category);
        for (const auto& [combo, item] : c.combos)
            Find<CComboUI>(combo)->SelectItem(item);
        for (const auto& [edit, text] : c.edits)
            Find<CEditUI>(edit)->SetText(QString::fromLatin1(text));
        // Read() builds the record from the controls and limits the numbers; Current() is expected
        // to hold the same bytes afterwards.
        const KeyAssignment read = panel->Read();
        EXPECT_EQ(Bytes(read), c.bytes);
        EXPECT_EQ(read.button, 3) << "the button number is the key's own";
        EXPECT_EQ(Bytes(panel->Current()), c.bytes);
        for (const auto& [edit, text] : c.shown)
            EXPECT_EQ(Text(edit), QString::fromLatin1(text)) << edit;
    }
}

TEST_F(KeySetControlTest, ShowsRecords) {
    struct ShowCase {
        const char* what;
        KeyAssignment record;
        int category;
        const char* control; // an edit's text or a combo's item to check
        QString expected;
    };
    // Swing p2 0x85 shows count 5 from its low seven bits. Wheel p2 0xfb shows 5 as the downward
    // count. Wheel p1 0x3c shows speed 12 from its low nibble.
    const ShowCase cases[] = {
        {"swing to the right, 5 steps", Record(0x11, 0x12, 0x85), 2, "keyset_mouseswing_num_edit",
         QStringLiteral("5")},
        {"wheel down 5 steps", Record(0x12, 0, 0xFB), 3, "keyset_mousewheel_num_edit",
         QStringLiteral("5")},
        {"wheel speed", Record(0x12, 0x3C, 0xFB), 3, "keyset_mousewheel_speed_edit",
         QStringLiteral("12")},
        {"fire", Record(0x14, 2, 3), 5, "keyset_mousefire_interval_edit", QStringLiteral("2")},
        {"the factory record shows category 0", kFactory, 0, nullptr, {}},
        {"a key", Record(0x20, 0, 0x04), 6, "keyset_keyboard_text_edit", QStringLiteral("A")},
        {"two modifier bits show the key only", Record(0x20, 0x03, 0x05), 6,
         "keyset_keyboard_text_edit", QStringLiteral("B")},
        {"repeat count", Record(0x71, 1, 3), 9, "keyset_macro_cycle_edit", QStringLiteral("3")},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SetKey picks the category from the record's type, switches the tab layout to the tab of
        // the same number and leaves the panel shown.
        panel->SetKey(c.record, kFactory);
        EXPECT_EQ(panel->SelectedCategory(), c.category);
        EXPECT_EQ(Find<CTabLayoutUI>("function_switch_tablayout")->GetCurSel(), c.category);
        EXPECT_TRUE(panel->IsPanelShown());
        if (c.control) {
            EXPECT_EQ(Text(c.control), c.expected);
        }
    }
}

TEST_F(KeySetControlTest, ShowsModifiersAndRepeatModes) {
    // Bit 0x80 of p2 selects swing item 1.
    panel->SetKey(Record(0x11, 0, 0x85), kFactory);
    EXPECT_EQ(Selected("keyset_mouseswing_combo"), 1);

    panel->SetKey(Record(0x20, 0x03, 0x05), kFactory);
    // Two modifier bits at once select modifier option 0.
    EXPECT_EQ(panel->SelectedModifier(), 0);
    // Left and right Shift both show the Shift option.
    panel->SetKey(Record(0x20, 0x02, 0x04), kFactory);
    EXPECT_EQ(panel->SelectedModifier(), 2);
    panel->SetKey(Record(0x20, 0x20, 0x04), kFactory);
    EXPECT_EQ(panel->SelectedModifier(), 2);
    panel->SetKey(Record(0x20, 0x80, 0x04), kFactory);
    EXPECT_EQ(panel->SelectedModifier(), 4);

    // A usage without a key row clears the key and the stored record's bytes.
    panel->SetKey(Record(0x20, 0, 0xEE), kFactory);
    EXPECT_EQ(panel->SelectedModifier(), -1);
    EXPECT_TRUE(panel->KeyText().isEmpty());
    EXPECT_EQ(Bytes(panel->Current()), "20 00 00");

    panel->SetKey(Record(0x71, 1, 3), kFactory);
    // Repeat mode p2 3 selects over-combo item 4, which shows the cycle count; p2 2 selects item 2
    // and hides it.
    EXPECT_EQ(Selected("keyset_macro_over_combo"), 4);
    EXPECT_TRUE(Find<CControlUI>("keyset_macro_cycle_layout")->IsVisible());
    panel->SetKey(Record(0x70, 1, 2), kFactory);
    EXPECT_EQ(Selected("keyset_macro_over_combo"), 2);
    EXPECT_FALSE(Find<CControlUI>("keyset_macro_cycle_layout")->IsVisible());
    // A macro the list no longer has shows none.
    panel->SetKey(Record(0x70, 5, 0), kFactory);
    EXPECT_EQ(Selected("keyset_macro_combo"), -1);
    EXPECT_EQ(Selected("keyset_macro_over_combo"), -1);

    // A type of no category leaves the page as it was.
    panel->SetKey(Record(0x40, 2, 0), kFactory);
    panel->SetKey(Record(0x99, 1, 1), kFactory);
    // Category 8 remains from type 0x40 because type 0x99 matches no category.
    EXPECT_EQ(panel->SelectedCategory(), 8);

    Find<CComboUI>("keyset_macro_over_combo")->SelectItem(4);
    // OnRepeatModeChosen shows the cycle layout for item 4 and hides it for item 0.
    panel->OnRepeatModeChosen();
    EXPECT_TRUE(Find<CControlUI>("keyset_macro_cycle_layout")->IsVisible());
    Find<CComboUI>("keyset_macro_over_combo")->SelectItem(0);
    panel->OnRepeatModeChosen();
    EXPECT_FALSE(Find<CControlUI>("keyset_macro_cycle_layout")->IsVisible());
}

TEST_F(KeySetControlTest, CapturesKeysWithTheSelectedModifier) {
    panel->SetKey(Record(0x20, 0x01, 0x05), kFactory);
    ASSERT_EQ(panel->SelectedModifier(), 1);
    // Capture keeps modifier option 1, taken from p1 0x01, so the read record has p1 1 and usage
    // 0x04.
    EXPECT_TRUE(panel->CaptureKey(0x1E, false)); // A
    EXPECT_EQ(panel->KeyText(), QStringLiteral("A"));
    EXPECT_EQ(Bytes(panel->Read()), "20 01 04");

    // Right-hand modifiers select the options of the left-hand bits.
    EXPECT_TRUE(panel->CaptureKey(0x1D, true)); // right Ctrl
    EXPECT_EQ(panel->SelectedModifier(), 1);
    EXPECT_TRUE(panel->KeyText().isEmpty());
    EXPECT_TRUE(panel->CaptureKey(0x36, true)); // right Shift, as the table has it
    EXPECT_EQ(panel->SelectedModifier(), 2);

    EXPECT_FALSE(panel->CaptureKey(0x7F, false)) << "no table row";

    // Choosing the keyboard category starts over.
    Category(6);
    // OnCategoryChosen clears the modifier and the key; a key captured with no modifier then
    // selects option 0 and reads as 20 00 05.
    panel->OnCategoryChosen();
    EXPECT_EQ(panel->SelectedModifier(), -1);
    EXPECT_TRUE(panel->KeyText().isEmpty());
    EXPECT_TRUE(panel->CaptureKey(0x30, false)); // B
    EXPECT_EQ(panel->SelectedModifier(), 0);
    EXPECT_EQ(Bytes(panel->Read()), "20 00 05");
}

TEST_F(KeySetControlTest, KeyboardsOfferNeitherDpiNorGunKeys) {
    auto* function = Find<CComboUI>("keyset_function_combo");
    // Category 4 is offered for the mouse kind set in SetUp; the keyboard kind hides categories 4
    // and 10 but keeps 9.
    EXPECT_TRUE(function->IsItemShown(panel->ItemOfCategory(4)));
    panel->SetDeviceKind(DEVICE_KIND_KEYBOARD);
    EXPECT_FALSE(function->IsItemShown(panel->ItemOfCategory(4)));
    EXPECT_FALSE(function->IsItemShown(panel->ItemOfCategory(10)));
    EXPECT_TRUE(function->IsItemShown(panel->ItemOfCategory(9)));
    // Category 12 has no item and item -1 has no category; both give -1.
    EXPECT_EQ(panel->ItemOfCategory(12), -1);
    EXPECT_EQ(panel->CategoryOfItem(-1), -1);
}

TEST_F(KeySetControlTest, KeepsTheMacroListInStep) {
    // Refilling replaces the two SetUp entries and leaves no macro selected.
    panel->FillMacroList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(Selected("keyset_macro_combo"), -1);
    auto* macros = Find<CComboUI>("keyset_macro_combo");
    macros->SelectItem(2);
    panel->RenameMacroItem(1, QStringLiteral("bee"));
    // An index of -1 and an empty name are both ignored, so item 0 keeps "a".
    panel->RenameMacroItem(-1, QStringLiteral("x"));
    panel->RenameMacroItem(0, QString());
    EXPECT_EQ(macros->GetItemAt(1)->GetText(), QStringLiteral("bee"));
    EXPECT_EQ(macros->GetItemAt(0)->GetText(), QStringLiteral("a"));
    // Removing item 0 moves the selection from 2 to 1, still on "c". Removing -1 changes nothing,
    // as the count of 3 after one add shows.
    panel->RemoveMacroItem(0);
    EXPECT_EQ(panel->MacroItemCount(), 2);
    EXPECT_EQ(Selected("keyset_macro_combo"), 1) << "the selection follows its macro";
    panel->RemoveMacroItem(-1);
    panel->AddMacroItem(QStringLiteral("d"));
    EXPECT_EQ(panel->MacroItemCount(), 3);
}

TEST_F(KeySetControlTest, ResetAndPendingCommands) {
    // ResetControls fills in the defaults: fire interval 50, fire count 2, macro cycle 1 and the
    // first media item.
    panel->ResetControls();
    EXPECT_EQ(Text("keyset_mousefire_interval_edit"), QStringLiteral("50"));
    EXPECT_EQ(Text("keyset_mousefire_num_edit"), QStringLiteral("2"));
    EXPECT_EQ(Text("keyset_macro_cycle_edit"), QStringLiteral("1"));
    EXPECT_EQ(Selected("keyset_media_combo"), 0);

    // Commands start disabled after SetUp; EnableCommands switches the save and cancel buttons
    // together.
    EXPECT_FALSE(panel->CommandsEnabled());
    panel->EnableCommands(true);
    EXPECT_TRUE(Find<CControlUI>("key_butt_keysave")->IsEnabled());
    EXPECT_TRUE(Find<CControlUI>("key_butt_keycancel")->IsEnabled());
    panel->EnableCommands(false);
    EXPECT_FALSE(panel->CommandsEnabled());
}

} // namespace
