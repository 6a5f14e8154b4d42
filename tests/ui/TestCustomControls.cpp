#include "support/CustomControlTestHost.h"
#include "support/ProgramControls.h"

#include "pages/CDeviceKeyButtonUI.h"
#include "pages/CSelectPanelUI.h"
#include "ui/CHandImgSelectButtonUI.h"
#include "ui/ControlRegistry.h"
#include "uikit/CControlFactory.h"
#include "uikit/CDialogBuilder.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ControlRegistry, LayoutNamesCreateTheirClasses) {
    // The families bring their own panels (the headset's "MagicControl").
    RegisterProgramControls();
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
    RegisterControlClasses(CControlFactory::GetInstance());
    QStringList registered = CControlFactory::GetInstance()->RegisteredClasses();
    registered.removeIf([&](const QString& n) { return !order.contains(n); });
    EXPECT_EQ(registered, order);
}

TEST(ControlRegistry, LayoutAttributesReachTheControls) {
    RegisterControlClasses(CControlFactory::GetInstance());
    const char* const layout = R"(
<SelectPanel name="device_picture">
  <DeviceKeyButton name="key_1" float="true" pos="10,10,30,30" lightimage="light.png"
                   KeySetImage="set.png" keyunsetimage="unset.png" gmnametextcolor="#FF00FF00"/>
  <HandImgSelectButton name="pan" float="true" pos="40,10,90,60" cursor="sizeall"/>
</SelectPanel>)";
    CustomControlTestHost host;
    CDialogBuilder builder;
    CControlUI* root =
        builder.CreateFromString(QString::fromLatin1(layout), nullptr, &host.manager);
    ASSERT_NE(root, nullptr);
    host.Attach(root);
    auto* panel = dynamic_cast<CSelectPanelUI*>(root);
    ASSERT_NE(panel, nullptr);
    auto* key = host.manager.FindControlAs<CDeviceKeyButtonUI>(QStringLiteral("key_1"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetLightImage(), QStringLiteral("light.png"));
    EXPECT_EQ(key->GetKeySetImage(), QStringLiteral("set.png"));
    EXPECT_EQ(key->GetKeyUnsetImage(), QStringLiteral("unset.png"));
    EXPECT_EQ(key->geometry(), QRect(10, 10, 20, 20));
    auto* pan = host.manager.FindControlAs<CHandImgSelectButtonUI>(QStringLiteral("pan"));
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->GetCursorId(), 32646);
}

} // namespace
