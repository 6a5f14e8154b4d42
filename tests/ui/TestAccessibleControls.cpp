// What assistive technologies are told of the skin's controls: a role that
// matches each control, a name from its words or else its tool text, the tool
// text as description, the checked state of options, a slider's name and value
// on the Qt slider inside it, and a click as the press action.

#include "ui/AccessibleControls.h"
#include "uikit/CButtonUI.h"
#include "uikit/CEditUI.h"
#include "uikit/CHorizontalLayoutUI.h"
#include "uikit/CLabelUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CSliderUI.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QSlider>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class AccessibleControls : public ::testing::Test {
protected:
    void SetUp() override { InstallAccessibleControls(); }
    static QAccessibleInterface* Of(QObject* object) {
        return QAccessible::queryAccessibleInterface(object);
    }
    QWidget m_host;
};

TEST_F(AccessibleControls, RolesNamesAndDescriptions) {
    auto* button = new CButtonUI(&m_host);
    button->SetText(QStringLiteral("Save"));
    button->SetToolTip(QStringLiteral("Keeps the profile"));
    auto* iconButton = new CButtonUI(&m_host);
    iconButton->SetToolTip(QStringLiteral("Close to tray"));
    auto* radio = new COptionUI(&m_host);
    radio->SetGroup(QStringLiteral("dpi_select"));
    radio->SetText(QStringLiteral("Stage 2"));
    auto* check = new CCheckBoxUI(&m_host);
    check->SetText(QStringLiteral("On"));
    auto* label = new CLabelUI(&m_host);
    label->SetText(QStringLiteral("MY DEVICES"));
    // A picture's key as its page labels it: a hover card of title and function.
    auto* pictureKey = new CButtonUI(&m_host);
    pictureKey->setToolTip(QStringLiteral("Forward\nCtrl+C"));
    auto* swatch = new CButtonUI(&m_host);
    swatch->SetBkColor(0xFF1A8CFF);
    auto* lightSpot = new CButtonUI(&m_host);
    lightSpot->SetMouseEnabled(false);

    const struct {
        const char* what;
        QObject* control;
        QAccessible::Role role;
        const char* name;
        const char* description;
    } cases[] = {
        {"text button", button, QAccessible::Button, "Save", "Keeps the profile"},
        // Without words the tool text names it, once.
        {"picture button", iconButton, QAccessible::Button, "Close to tray", ""},
        {"option in a group", radio, QAccessible::RadioButton, "Stage 2", ""},
        {"check box", check, QAccessible::CheckBox, "On", ""},
        {"label", label, QAccessible::StaticText, "MY DEVICES", ""},
        {"hover card", pictureKey, QAccessible::Button, "Forward", "Ctrl+C"},
        {"colour swatch", swatch, QAccessible::Button, "colour_name_blue", ""},
        {"light spot", lightSpot, QAccessible::Graphic, "", ""},
    };
    for (const auto& c : cases) {
        QAccessibleInterface* iface = Of(c.control);
        ASSERT_NE(iface, nullptr) << c.what;
        EXPECT_EQ(iface->role(), c.role) << c.what;
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(iface->text(QAccessible::Description), QString::fromUtf8(c.description))
            << c.what;
    }
}

TEST_F(AccessibleControls, OptionTellsItsStateAndPressClicks) {
    auto* radio = new COptionUI(&m_host);
    radio->SetGroup(QStringLiteral("g"));
    radio->SetText(QStringLiteral("A"));
    QAccessibleInterface* iface = Of(radio);
    ASSERT_NE(iface, nullptr);
    EXPECT_TRUE(iface->state().checkable);
    EXPECT_FALSE(iface->state().checked);
    radio->Selected(true);
    EXPECT_TRUE(iface->state().checked);
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST_F(AccessibleControls, SliderIsNamedAndValuedOnTheQtSliderInside) {
    auto* slider = new CSliderUI(&m_host);
    slider->SetMinValue(600);
    slider->SetMaxValue(7200);
    slider->SetChangeStep(200);
    slider->SetValue(1600);
    slider->SetToolTip(QStringLiteral("DPI of stage 2"));
    QAccessibleInterface* inner = Of(slider->GetSlider());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->role(), QAccessible::Slider);
    EXPECT_EQ(inner->text(QAccessible::Name), QStringLiteral("DPI of stage 2"));
    QAccessibleValueInterface* value = inner->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 1600);
    EXPECT_EQ(value->minimumValue().toInt(), 600);
    EXPECT_EQ(value->maximumValue().toInt(), 7200);
    // A screen reader's change is the user's: the control takes it.
    value->setCurrentValue(2000);
    EXPECT_EQ(slider->GetValue(), 2000);
}

// Saying nothing of itself, a control is named as a sighted user reads its row.
TEST_F(AccessibleControls, AControlWithoutWordsIsNamedByItsRow) {
    auto* row = new CHorizontalLayoutUI(&m_host);
    auto* caption = new CLabelUI;
    caption->SetText(QStringLiteral("Pointer speed"));
    auto* speed = new CSliderUI;
    auto* typed = new CEditUI;
    row->Add(caption);
    row->Add(speed);
    row->Add(typed);
    // The device list's button, with its name laid over it.
    auto* item = new CHorizontalLayoutUI(&m_host);
    auto* select = new COptionUI;
    select->SetGroup(QStringLiteral("devices"));
    auto* name = new CLabelUI;
    name->SetText(QStringLiteral("Dorezed A-20D Ivida"));
    item->Add(select);
    item->Add(name);

    EXPECT_EQ(Of(speed->GetSlider())->text(QAccessible::Name), QStringLiteral("Pointer speed"));
    // A hidden label names nothing.
    caption->SetVisible(false);
    EXPECT_EQ(Of(speed->GetSlider())->text(QAccessible::Name), QString());
    // A text box's words are its value; it is named after the slider before it.
    typed->SetText(QStringLiteral("1600"));
    speed->SetToolTip(QStringLiteral("DPI of stage 2"));
    QAccessibleInterface* box = Of(typed->GetLineEdit());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("DPI of stage 2"));
    EXPECT_EQ(Of(select)->text(QAccessible::Name), QStringLiteral("Dorezed A-20D Ivida"));
    // A name given later (the device's, once read) is the one read.
    name->SetText(QStringLiteral("Dorezed A-20D Ivida 2"));
    EXPECT_EQ(Of(select)->text(QAccessible::Name), QStringLiteral("Dorezed A-20D Ivida 2"));
}

} // namespace
