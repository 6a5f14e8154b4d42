// Layouts build every standard control, controls are found by name, and each
// control reports the user's actions (and only those) to the window.

#include "UiKitTestSkin.h"

#include "uikit/CButtonUI.h"
#include "uikit/CColorPaletteUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CControlFactory.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CEditUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CRichEditUI.h"
#include "uikit/CSliderUI.h"
#include "uikit/CTabLayoutUI.h"
#include "uikit/CVerticalLayoutUI.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>

using namespace uikit_test;

namespace {

// Each test gets a new skin and window. skin is declared before wnd, so it is constructed before
// the window and destroyed after it.
class UiKitControls : public ::testing::Test {
protected:
    void SetUp() override {
        wnd.Create(nullptr, QStringLiteral("test"), UI_WNDSTYLE_FRAME, 0, 0, 0, 480, 360);
        ASSERT_TRUE(wnd.IsWindow());
        ASSERT_NE(wnd.Manager().GetRoot(), nullptr);
        wnd.ShowWindow();
        // Events are processed so the window's start-up notifications arrive now. They are then
        // cleared, so each test sees only what its own actions cause.
        UiTestDriver::ProcessEvents();
        wnd.seen.clear();
    }
    void TearDown() override {
        // Events queued by the destruction are handled before the fixture goes away.
        wnd.DestroyWindow();
        UiTestDriver::ProcessEvents();
    }

    // Callers use the result without a null check, so the name must exist in the test layout.
    template <class T> T* Get(const char* name) {
        return wnd.Manager().FindControlAs<T>(QString::fromLatin1(name));
    }

    TestSkin skin;
    RecordingWindow wnd;
};

// Each pair is a control name and the class name GetClass reports for it. A plain "Control" is
// reported for the spacer, and list rows report their own element classes.
TEST_F(UiKitControls, EveryStandardClassIsBuiltAndFoundByName) {
    const struct {
        const char* name;
        const char* cls;
    } cases[] = {
        {"root", "VerticalLayout"},
        {"row", "HorizontalLayout"},
        {"btn", "Button"},
        {"opt_a", "Option"},
        {"check", "CheckBox"},
        {"label", "Label"},
        {"spacer", "Control"},
        {"slider", "Slider"},
        {"edit", "Edit"},
        {"combo", "Combo"},
        {"progress", "Progress"},
        {"tabs", "TabLayout"},
        {"page0", "Container"},
        {"rich", "RichEdit"},
        {"list", "List"},
        {"li0", "ListLabelElement"},
        {"li1", "ListContainerElement"},
        {"li1label", "Label"},
        {"palette", "ColorPalette"},
        {"included_btn", "Button"},
    };
    for (const auto& c : cases) {
        CControlUI* control = wnd.Manager().FindControl(QString::fromLatin1(c.name));
        // ASSERT stops at the first missing name, and the streamed name tells which one it was.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->GetClass(), QString::fromLatin1(c.cls)) << c.name;
    }
    EXPECT_EQ(wnd.Manager().FindControl(QStringLiteral("no_such")), nullptr);
}

TEST_F(UiKitControls, AttributesAndLayoutApply) {
    auto* btn = Get<CButtonUI>("btn");
    EXPECT_EQ(btn->GetUserData(), QStringLiteral("u1"));
    EXPECT_EQ(btn->GetToolTip(), QStringLiteral("tip"));
    EXPECT_EQ(btn->GetText(), QStringLiteral("Hello"));
    // GetText gives the translated text and GetRawText the key it came from.
    EXPECT_EQ(btn->GetRawText(), QStringLiteral("button_text"));
    EXPECT_EQ(btn->width(), 80);
    EXPECT_EQ(btn->height(), 40);
    EXPECT_FALSE(Get<CControlUI>("spacer")->IsVisible());
    EXPECT_TRUE(Get<COptionUI>("opt_b")->IsSelected());
    EXPECT_EQ(Get<CProgressUI>("progress")->GetValue(), 30);
    EXPECT_EQ(Get<CSliderUI>("slider")->GetValue(), 10);
    EXPECT_EQ(Get<CComboUI>("combo")->GetCount(), 2);
    EXPECT_EQ(Get<CComboUI>("combo")->GetItemAt(0)->GetUserData(), QStringLiteral("1"));
    EXPECT_EQ(Get<CListUI>("list")->GetCount(), 2);
    // Hidden children take no room: the row's four visible stretching children share it.
    EXPECT_GT(Get<CControlUI>("label")->width(), 0);
    // The label's font comes from the layout with a pixel size of 30.
    EXPECT_EQ(Get<CControlUI>("label")->font().pixelSize(), 30);
}

// Each case clears what was seen, performs one action and checks that a notification of that type
// from that sender arrived. The cases share one window and run in order, so state carries over:
// clicking opt_a deselects opt_b, so the next click on opt_b changes the selection. The edit is
// focused before it is typed into and left. A list row click is reported by the row itself, while
// a new selection is reported by the list.
TEST_F(UiKitControls, UserActionsNotifyWithTypeAndSender) {
    UiTestDriver d = wnd.Driver();
    const struct {
        const char* what;
        std::function<bool()> act;
        const char* type;
        const char* sender;
    } cases[] = {
        {"click", [&] { return d.Click("btn"); }, "click", "btn"},
        {"hover", [&] { return d.Hover("btn"); }, "msenter", "btn"},
        {"leave", [&] { return d.Hover("btn") && d.Leave("btn"); }, "msleave", "btn"},
        {"option click", [&] { return d.Click("opt_a"); }, "click", "opt_a"},
        {"option select", [&] { return d.Click("opt_b"); }, "selectchanged", "opt_b"},
        {"check toggle", [&] { return d.Click("check"); }, "selectchanged", "check"},
        {"slider drag", [&] { return d.DragSlider("slider", 60); }, "movevaluechanged", "slider"},
        {"slider release", [&] { return d.DragSlider("slider", 70); }, "valuechanged", "slider"},
        {"slider key", [&] { return d.StepSlider("slider", true); }, "valuechanged", "slider"},
        {"edit focus", [&] { return d.FocusIn("edit"); }, "setfocus", "edit"},
        {"edit typing", [&] { return d.TypeText("edit", "12"); }, "textchanged", "edit"},
        {"edit return", [&] { return d.PressReturn("edit"); }, "return", "edit"},
        {"edit leave", [&] { return d.FocusOut("edit"); }, "killfocus", "edit"},
        {"rich typing", [&] { return d.TypeText("rich", "x"); }, "textchanged", "rich"},
        {"rich return", [&] { return d.PressReturn("rich"); }, "return", "rich"},
        {"combo pick", [&] { return d.PickComboItem("combo", 1); }, "itemselect", "combo"},
        {"list select", [&] { return d.ClickListItem("list", 1); }, "itemselect", "list"},
        {"list click", [&] { return d.ClickListItem("list", 0); }, "itemclick", "li0"},
        {"list activate", [&] { return d.DoubleClickListItem("list", 0); }, "itemactivate", "li0"},
        {"context menu", [&] { return d.RightClick("label"); }, "menu", "label"},
        {"palette", [&] { return d.PickColor("palette", QPoint(5, 5)); }, "colorchanged",
         "palette"},
    };
    for (const auto& c : cases) {
        wnd.seen.clear();
        // act returns false when the driver could not perform the action at all. That is fatal
        // here because later cases depend on its effects.
        ASSERT_TRUE(c.act()) << c.what;
        // Saw only checks presence, so other notifications may arrive along with the expected one.
        EXPECT_TRUE(wnd.Saw(QString::fromLatin1(c.type), QString::fromLatin1(c.sender))) << c.what;
    }
}

TEST_F(UiKitControls, OptionGroupSelectsOneAndShowsBoundTab) {
    UiTestDriver d = wnd.Driver();
    // opt_a and opt_b share a group, and opt_a is bound to the tab layout, so selecting it shows
    // page 1 and hides page 0.
    ASSERT_TRUE(d.Click("opt_a"));
    EXPECT_TRUE(Get<COptionUI>("opt_a")->IsSelected());
    EXPECT_FALSE(Get<COptionUI>("opt_b")->IsSelected());
    EXPECT_EQ(Get<CTabLayoutUI>("tabs")->GetCurSel(), 1);
    EXPECT_TRUE(Get<CControlUI>("page1")->IsVisible());
    EXPECT_FALSE(Get<CControlUI>("page0")->IsVisible());
    // Clicking the selected option of a group changes nothing.
    wnd.seen.clear();
    ASSERT_TRUE(d.Click("opt_a"));
    EXPECT_FALSE(wnd.Saw(QStringLiteral("selectchanged"), QStringLiteral("opt_a")));
    // A check box toggles.
    ASSERT_TRUE(d.Click("check"));
    ASSERT_TRUE(d.Click("check"));
    // Two clicks return the check box to where it started, unselected.
    EXPECT_FALSE(Get<COptionUI>("check")->IsSelected());
}

// A layout built once per device page in the same window keeps its own option groups.
class GroupScope : public CVerticalLayoutUI {
public:
    // Returning true marks this layout as the boundary where option groups end.
    bool IsOptionGroupScope() const override { return true; }
};

TEST_F(UiKitControls, OptionGroupsEndAtTheirScope) {
    auto* root = Get<CVerticalLayoutUI>("root");
    ASSERT_NE(root, nullptr);
    // Indexed as options[scope][option], and every option gets the same group name.
    COptionUI* options[2][2] = {};
    for (auto& scoped : options) {
        auto* scope = new GroupScope();
        ASSERT_TRUE(root->Add(scope));
        for (COptionUI*& option : scoped) {
            option = new COptionUI();
            ASSERT_TRUE(scope->Add(option));
            option->SetGroup(QStringLiteral("light_direction"));
        }
    }
    options[0][0]->Selected(true);
    options[1][1]->Selected(true);
    // Selecting [1][1] in the second scope must not deselect [0][0] in the first, even though
    // their group names match.
    EXPECT_TRUE(options[0][0]->IsSelected()) << "the other page's choice left it alone";
    options[0][1]->Selected(true);
    // Selecting [0][1] deselects [0][0] because both are in the same scope.
    EXPECT_FALSE(options[0][0]->IsSelected()) << "its own peer did not";
    EXPECT_TRUE(options[1][1]->IsSelected());
}

// An item added between others is found (by name and index) where it is shown.
TEST_F(UiKitControls, ItemsAddedInBetweenAreFoundInTheirShownOrder) {
    auto* root = Get<CVerticalLayoutUI>("root");
    ASSERT_NE(root, nullptr);
    auto* list = new CVerticalLayoutUI();
    ASSERT_TRUE(root->Add(list));
    const auto make = [](const char* text) {
        auto* item = new CButtonUI();
        item->SetName(QStringLiteral("device_select"));
        item->SetText(QString::fromLatin1(text));
        return item;
    };
    ASSERT_TRUE(list->Add(make("first")));
    ASSERT_TRUE(list->Add(make("third")));
    // AddAt with index 1 puts "second" between the two items already added. All three share a
    // name, so only their order tells them apart.
    ASSERT_TRUE(list->AddAt(make("second"), 1));
    QStringList order;
    // QObject child order must match the shown order. qobject_cast skips children that are not
    // buttons.
    for (QObject* child : list->children()) {
        if (auto* item = qobject_cast<CButtonUI*>(child))
            order.append(item->GetText());
    }
    EXPECT_EQ(order, (QStringList{"first", "second", "third"}));
}

TEST_F(UiKitControls, DisabledControlsIgnoreTheUser) {
    Get<CButtonUI>("btn")->SetEnabled(false);
    Get<CSliderUI>("slider")->SetEnabled(false);
    UiTestDriver d = wnd.Driver();
    // The driver's results are not checked, since a disabled control may refuse the action. Only
    // the absence of user notifications is tested.
    d.Click("btn");
    d.DragSlider("slider", 80);
    EXPECT_TRUE(wnd.UserNotifications().empty());
    // 10 is the slider's value from the layout, unchanged by the drag.
    EXPECT_EQ(Get<CSliderUI>("slider")->GetValue(), 10);
}

TEST_F(UiKitControls, ProgrammaticChangesDoNotNotify) {
    Get<CSliderUI>("slider")->SetValue(55);
    // Lowering the maximum below the current value clamps it, so 55 becomes 40.
    Get<CSliderUI>("slider")->SetMaxValue(40);
    // Selecting opt_a programmatically still deselects its group peer opt_b, but without
    // notifying.
    Get<COptionUI>("opt_a")->Selected(true);
    Get<COptionUI>("check")->Selected(true);
    Get<CEditUI>("edit")->SetText(QStringLiteral("33"));
    Get<CRichEditUI>("rich")->SetText(QStringLiteral("text"));
    Get<CComboUI>("combo")->SelectItem(1);
    Get<CListUI>("list")->SelectItem(1);
    Get<CColorPaletteUI>("palette")->SetSelectColor(0xFF00FF00);
    Get<CProgressUI>("progress")->SetValue(90);
    Get<CTabLayoutUI>("tabs")->SelectItem(0);
    UiTestDriver::ProcessEvents();
    EXPECT_TRUE(wnd.UserNotifications().empty());
    EXPECT_EQ(Get<CSliderUI>("slider")->GetValue(), 40);
    EXPECT_FALSE(Get<COptionUI>("opt_b")->IsSelected());
    EXPECT_EQ(Get<CEditUI>("edit")->GetText(), QStringLiteral("33"));
    EXPECT_EQ(Get<CComboUI>("combo")->GetCurSel(), 1);
    EXPECT_EQ(Get<CComboUI>("combo")->GetText(), QStringLiteral("two"));
    EXPECT_EQ(Get<CColorPaletteUI>("palette")->GetSelectColor(), 0xFF00FF00u);
    // Asked for, a programmatic selection does notify.
    Get<CComboUI>("combo")->SelectItem(0, false, true);
    EXPECT_TRUE(wnd.Saw(QStringLiteral("itemselect"), QStringLiteral("combo")));
}

TEST_F(UiKitControls, NumberEditKeepsDigitsLengthAndRange) {
    UiTestDriver d = wnd.Driver();
    auto* edit = Get<CEditUI>("edit");
    // Letters are dropped and at most four digits are kept: from 9,8,7,6,5 only "9876" remains.
    ASSERT_TRUE(d.TypeText("edit", "9a8b7c6d5"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("9876"));
    ASSERT_TRUE(d.FocusOut("edit"));
    // On losing focus the value is clamped into the edit's range: 9876 becomes 50, and 3 becomes
    // 10 below.
    EXPECT_EQ(edit->GetText(), QStringLiteral("50"));
    edit->SetText(QString());
    ASSERT_TRUE(d.TypeText("edit", "3"));
    ASSERT_TRUE(d.FocusOut("edit"));
    EXPECT_EQ(edit->GetText(), QStringLiteral("10"));
}

TEST_F(UiKitControls, ComboAndListReportIndexes) {
    UiTestDriver d = wnd.Driver();
    ASSERT_TRUE(d.PickComboItem("combo", 1));
    ASSERT_FALSE(wnd.seen.empty());
    // The itemselect notification carries the new index in wParam; lParam is -1 here.
    EXPECT_EQ(wnd.seen.back().wParam, 1u);
    EXPECT_EQ(wnd.seen.back().lParam, -1);
    EXPECT_EQ(Get<CComboUI>("combo")->GetCurSel(), 1);
    // The combo has two items, so index 5 cannot be picked.
    EXPECT_FALSE(d.PickComboItem("combo", 5));
    ASSERT_TRUE(d.ClickListItem("list", 1));
    EXPECT_EQ(Get<CListUI>("list")->GetCurSel(), 1);
    auto* list = Get<CListUI>("list");
    // Removing the row before the selected one shifts the selection from 1 to 0.
    ASSERT_TRUE(list->RemoveAt(0));
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->GetCount(), 1);
}

// What the script runner asks of the driver beyond the single actions above.
TEST_F(UiKitControls, DriverSelectsReplacesTextPressesKeysAndPicksByUserData) {
    UiTestDriver d = wnd.Driver();
    // Selecting a selected option does not click it; a check box is not toggled off.
    ASSERT_TRUE(d.Select("opt_b"));
    EXPECT_FALSE(wnd.Saw(QStringLiteral("click"), QStringLiteral("opt_b")));
    ASSERT_TRUE(d.Select("check"));
    // A second Select leaves the check box selected instead of toggling it off.
    ASSERT_TRUE(d.Select("check"));
    EXPECT_TRUE(Get<COptionUI>("check")->IsSelected());
    EXPECT_FALSE(d.Select("btn")); // a button has no selection
    Get<COptionUI>("opt_a")->SetEnabled(false);
    // A disabled option cannot be selected through the driver.
    EXPECT_FALSE(d.Select("opt_a"));

    auto* edit = Get<CEditUI>("edit");
    edit->SetText(QStringLiteral("33"));
    wnd.seen.clear();
    // ReplaceText swaps the whole text ("33" to "12") as the user would, and so notifies
    // textchanged. An empty replacement is allowed.
    ASSERT_TRUE(d.ReplaceText("edit", QStringLiteral("12")));
    EXPECT_EQ(edit->GetText(), QStringLiteral("12"));
    EXPECT_TRUE(wnd.Saw(QStringLiteral("textchanged"), QStringLiteral("edit")));
    ASSERT_TRUE(d.ReplaceText("edit", QString()));
    EXPECT_EQ(edit->GetText(), QString());
    Get<CRichEditUI>("rich")->SetText(QStringLiteral("old text"));
    ASSERT_TRUE(d.ReplaceText("rich", QStringLiteral("new")));
    EXPECT_EQ(Get<CRichEditUI>("rich")->GetText(), QStringLiteral("new"));
    // A button has no text to replace.
    EXPECT_FALSE(d.ReplaceText("btn", QStringLiteral("x")));

    wnd.seen.clear();
    ASSERT_TRUE(d.PressKey("edit", Qt::Key_Return));
    EXPECT_TRUE(wnd.Saw(QStringLiteral("return"), QStringLiteral("edit")));
    ASSERT_TRUE(d.PressKey("edit", Qt::Key_Tab));
    // Tab moves focus away from the edit, which reports killfocus.
    EXPECT_TRUE(wnd.Saw(QStringLiteral("killfocus"), QStringLiteral("edit")));
    // A window shortcut takes its key once, from any control of the window.
    int escapes = 0;
    // The shortcut is parented to the window, so the window owns it. Escape pressed on a button
    // still reaches it exactly once.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), wnd.GetHWND());
    QObject::connect(escape, &QShortcut::activated, [&escapes] { ++escapes; });
    ASSERT_TRUE(d.PressKey("btn", Qt::Key_Escape));
    EXPECT_EQ(escapes, 1);
    // An unknown control name makes PressKey fail.
    EXPECT_FALSE(d.PressKey("no_such_control", Qt::Key_Escape));

    wnd.seen.clear();
    // Items are matched by user data, not by text: "2" is the combo's item at index 1.
    ASSERT_TRUE(d.PickItemByUserData("combo", QStringLiteral("2")));
    EXPECT_EQ(Get<CComboUI>("combo")->GetCurSel(), 1);
    EXPECT_TRUE(wnd.Saw(QStringLiteral("itemselect"), QStringLiteral("combo")));
    EXPECT_FALSE(d.PickItemByUserData("combo", QStringLiteral("3")));
    Get<CListUI>("list")->GetItemAt(1)->SetUserData(QStringLiteral("second"));
    ASSERT_TRUE(d.PickItemByUserData("list", QStringLiteral("second")));
    EXPECT_EQ(Get<CListUI>("list")->GetCurSel(), 1);
    // A slider has no items to pick.
    EXPECT_FALSE(d.PickItemByUserData("slider", QStringLiteral("2")));
}

TEST_F(UiKitControls, DriverWithAFinderActsOnTheControlItChooses) {
    // The finder, not the window's first control of the name, decides which control
    // the user means (the script runner picks among windows and same-named pages).
    CControlUI* check = Get<CControlUI>("check");
    // The finder maps "btn" to the check box and every other name to nullptr.
    const UiTestDriver d([check](const QString& name) -> CControlUI* {
        return name == QLatin1String("btn") ? check : nullptr;
    });
    ASSERT_TRUE(d.Click("btn"));
    EXPECT_TRUE(wnd.Saw(QStringLiteral("click"), QStringLiteral("check")));
    EXPECT_FALSE(wnd.Saw(QStringLiteral("click"), QStringLiteral("btn")));
    EXPECT_FALSE(d.Click("opt_a")); // what the finder does not give is missing
}

TEST(UiKitBuilder, UnknownClassesGoToCallbackThenFactory) {
    TestSkin skin;
    skin.Write("XML/custom.xml", R"(<VerticalLayout name="root">
        <ByCallback name="a"/><ByFactory name="b"/><NoSuchClass name="c"/><Label name="d"/>
      </VerticalLayout>)");
    // A factory registration under "CByFactoryUI" serves the layout's "ByFactory" tag. The
    // IsRegistered check below shows it also answers for the lowercase "byfactory".
    CControlFactory::GetInstance()->RegistControl(QStringLiteral("CByFactoryUI"),
                                                  &CreateControlOf<CButtonUI>);
    RecordingWindow wnd(QStringLiteral("XML/custom.xml"));
    std::vector<QString> asked;
    // The callback builds only ByCallback. Returning nullptr for the rest sends ByFactory on to
    // the factory and leaves NoSuchClass unbuilt.
    wnd.createControl = [&](const QString& cls) -> CControlUI* {
        asked.push_back(cls);
        return cls == QLatin1String("ByCallback") ? new CLabelUI : nullptr;
    };
    wnd.Create(nullptr, QStringLiteral("t"), UI_WNDSTYLE_FRAME, 0, 0, 0, 200, 200);
    auto& pm = wnd.Manager();
    EXPECT_NE(pm.FindControlAs<CLabelUI>(QStringLiteral("a")), nullptr);
    EXPECT_NE(pm.FindControlAs<CButtonUI>(QStringLiteral("b")), nullptr);
    // The unknown class is dropped, while its sibling "d" is still built.
    EXPECT_EQ(pm.FindControl(QStringLiteral("c")), nullptr);
    EXPECT_NE(pm.FindControl(QStringLiteral("d")), nullptr);
    // Standard classes such as Label are never offered to the callback; only unknown ones are, in
    // layout order.
    EXPECT_EQ(asked,
              (std::vector<QString>{QStringLiteral("ByCallback"), QStringLiteral("ByFactory"),
                                    QStringLiteral("NoSuchClass")}));
    EXPECT_TRUE(CControlFactory::GetInstance()->IsRegistered(QStringLiteral("byfactory")));
    wnd.DestroyWindow();
}

TEST(UiKitBuilder, BadLayoutsBuildNothing) {
    TestSkin skin;
    skin.Write("XML/broken.xml", "<VerticalLayout><Label></VerticalLayout>");
    skin.Write("XML/loop.xml",
               R"(<VerticalLayout><Include source="XML/loop.xml"/></VerticalLayout>)");
    CDialogBuilder builder;
    // Malformed XML and a missing file both give nullptr.
    EXPECT_EQ(builder.Create(QStringLiteral("XML/broken.xml")), nullptr);
    EXPECT_EQ(builder.Create(QStringLiteral("XML/missing.xml")), nullptr);
    CControlUI* loop = builder.Create(QStringLiteral("XML/loop.xml"));
    ASSERT_NE(loop, nullptr); // includes stop at a fixed depth
    // The caller owns the root that Create returns.
    delete loop;
}

} // namespace
