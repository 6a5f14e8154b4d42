// The keyboard reaches a window's controls in reading order: Tab walks the
// skin's tree (a control built later sits where it shows), skipping what is
// hidden, disabled or not for the keyboard; Return, Enter and Space act as a
// click would; the focused control shows a ring.

#include "UiKitTestSkin.h"

#include "uikit/CButtonUI.h"
#include "uikit/CContainerUI.h"
#include "uikit/CListUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CTabLayoutUI.h"
#include "uikit/FocusOrder.h"

#include <QLineEdit>
#include <QSlider>
#include <QTest>

using namespace uikit_test;

namespace {

const char* kFocusLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<Window size="400,320">
  <VerticalLayout name="root">
    <HorizontalLayout height="40">
      <Button name="first" text="First"/>
      <Button name="picture" text="x" mouse="false"/>
      <Option name="opt" group="g" text="O"/>
    </HorizontalLayout>
    <HorizontalLayout name="late_row" height="40"/>
    <HorizontalLayout height="40">
      <Slider name="slider"/>
      <Button name="hidden" text="h" visible="false"/>
      <Button name="off" text="off" enabled="false"/>
      <Edit name="edit"/>
      <Button name="no_keys" text="k" keyboard="false"/>
    </HorizontalLayout>
    <TabLayout name="tabs" height="40">
      <Container><Button name="tab0_btn" text="t0"/></Container>
      <Container><Button name="tab1_btn" text="t1"/></Container>
    </TabLayout>
    <List name="list" height="80">
      <ListLabelElement name="row0" text="r0"/>
      <ListLabelElement name="row1" text="r1"/>
    </List>
  </VerticalLayout>
</Window>
)";

class FocusOrder : public ::testing::Test {
protected:
    void SetUp() override {
        skin.Write("XML/every.xml", kFocusLayout);
        wnd.Create(nullptr, QStringLiteral("focus"), UI_WNDSTYLE_FRAME, 0, 0, 0, 400, 320);
        ASSERT_TRUE(wnd.IsWindow());
        wnd.ShowWindow();
        wnd.GetHWND()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wnd.GetHWND()));
        // Built after the rows below it, as a device page is.
        late = new CButtonUI;
        late->SetName(QStringLiteral("late"));
        late->SetText(QStringLiteral("Late"));
        Get<CContainerUI>("late_row")->Add(late);
        // Activation focused Qt's own first choice; Tab starts from nothing here.
        if (QWidget* focused = Focused())
            focused->clearFocus();
        UiTestDriver::ProcessEvents();
        wnd.seen.clear();
    }
    void TearDown() override {
        wnd.DestroyWindow();
        UiTestDriver::ProcessEvents();
    }
    template <class T> T* Get(const char* name) {
        return wnd.Manager().FindControlAs<T>(QString::fromLatin1(name));
    }
    QString NameOf(QWidget* w) {
        // The Qt widgets inside a slider or a text box stand for their owner.
        if (qobject_cast<QSlider*>(w) || qobject_cast<QLineEdit*>(w))
            w = w->parentWidget();
        return w ? w->objectName() : QStringLiteral("(none)");
    }
    QWidget* Focused() { return wnd.GetHWND()->focusWidget(); }
    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = Focused() ? Focused() : wnd.GetHWND();
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
        UiTestDriver::ProcessEvents();
    }
    void FocusOn(const char* name) {
        Get<CControlUI>(name)->setFocus(Qt::TabFocusReason);
        UiTestDriver::ProcessEvents();
        wnd.seen.clear();
    }

    TestSkin skin;
    RecordingWindow wnd;
    CButtonUI* late = nullptr;
};

TEST_F(FocusOrder, TabWalksReadingOrderAndWraps) {
    const QStringList expected = {QStringLiteral("first"), QStringLiteral("opt"),
                                  QStringLiteral("late"),  QStringLiteral("slider"),
                                  QStringLiteral("edit"),  QStringLiteral("tab0_btn"),
                                  QStringLiteral("row0"),  QStringLiteral("row1")};
    QStringList chain;
    for (QWidget* w : TabChain(wnd.GetHWND()))
        chain.append(NameOf(w));
    EXPECT_EQ(chain, expected);

    QStringList forward;
    for (int i = 0; i <= expected.size(); ++i) {
        Press(Qt::Key_Tab);
        forward.append(NameOf(Focused()));
    }
    EXPECT_EQ(forward, expected + QStringList{QStringLiteral("first")});

    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(NameOf(Focused()), QStringLiteral("row1"));

    // The other tab's controls take the place of the first one's.
    Get<CTabLayoutUI>("tabs")->SelectItem(1);
    UiTestDriver::ProcessEvents();
    chain.clear();
    for (QWidget* w : TabChain(wnd.GetHWND()))
        chain.append(NameOf(w));
    EXPECT_TRUE(chain.contains(QStringLiteral("tab1_btn")));
    EXPECT_FALSE(chain.contains(QStringLiteral("tab0_btn")));
}

TEST_F(FocusOrder, KeysActAsClicks) {
    const struct {
        const char* control;
        Qt::Key key;
        const char* notification;
    } cases[] = {
        {"first", Qt::Key_Return, "click"},   {"first", Qt::Key_Enter, "click"},
        {"first", Qt::Key_Space, "click"},    {"opt", Qt::Key_Space, "selectchanged"},
        {"row1", Qt::Key_Space, "itemclick"}, {"row1", Qt::Key_Return, "itemactivate"},
    };
    for (const auto& c : cases) {
        FocusOn(c.control);
        Press(c.key);
        EXPECT_TRUE(wnd.Saw(QString::fromLatin1(c.notification), QString::fromLatin1(c.control)))
            << c.control << " key " << c.key;
    }
    EXPECT_TRUE(Get<COptionUI>("opt")->IsSelected());
    EXPECT_EQ(Get<CListUI>("list")->GetCurSel(), 1);
}

TEST_F(FocusOrder, OnlyTheKeyboardFocusShowsARing) {
    auto* button = Get<CButtonUI>("first");
    const QColor ring = button->palette().color(QPalette::Highlight);
    auto edgeColour = [&] {
        const QImage image = button->grab().toImage();
        return image.pixelColor(image.width() / 2, 1);
    };
    const QColor before = edgeColour();
    EXPECT_NE(before, ring);
    Press(Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(edgeColour(), ring);
    // A click acts without taking the focus from where the keyboard left it.
    QTest::mouseClick(Get<CButtonUI>("opt"), Qt::LeftButton);
    EXPECT_TRUE(button->hasFocus());
}

} // namespace
