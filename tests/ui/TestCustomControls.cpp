#include "ui/CustomControls.h"
#include "uikit/CControlFactory.h"
#include "uikit/CControlUI.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(CustomControls, LayoutNamesCreateTheirClasses) {
    RegisterCustomControls();
    struct Case {
        const char* layoutName;
        const char* className;
    };
    const Case cases[] = {
        {"CircleProgress", "CircleProgress"},
        {"ChartView", "Control"},
        {"Wnd", "Wnd"},
        {"SelectPanel", "SelectPanel"},
        {"DeviceKeyButton", "DeviceKeyButton"},
        {"CloudShareListItem", "CloudShareListItemUI"},
        {"ComboEditContainerElement", "ComboEditContainerElement"},
        {"HandImgButton", "HandImgButton"},
        {"HandImgSelectButton", "HandImgSelectButton"},
        {"RedioMacroButton", "RedioMacroButton"},
        {"AudioRecord", "AudioRecord"},
        {"MagicControl", "HorizontalLayout"},
    };
    QStringList order;
    for (const Case& c : cases) {
        std::unique_ptr<CControlUI> control(
            CControlFactory::GetInstance()->CreateControl(QString::fromLatin1(c.layoutName)));
        ASSERT_NE(control, nullptr) << c.layoutName;
        EXPECT_EQ(control->GetClass(), QString::fromLatin1(c.className)) << c.layoutName;
        order.append(QString::fromLatin1(c.layoutName));
    }
    // Registered in the program's order, each once even when registered again.
    RegisterCustomControls();
    QStringList registered = CControlFactory::GetInstance()->RegisteredClasses();
    registered.removeIf([&](const QString& n) { return !order.contains(n); });
    EXPECT_EQ(registered, order);
}

} // namespace
