// The device list's item and power item: icons by family, the battery display
// from the status bytes, and the link-miss counter.

#include "support/ProgramControls.h"
#include "ui/CDeviceOptionUI.h"
#include "ui/CMpDevicePowerUI.h"
#include "ui/ControlRegistry.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CProgressUI.h"
#include "uikit/CResourceManager.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DeviceListItems : public ::testing::Test {
protected:
    void SetUp() override {
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
        CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
        RegisterProgramControls();
        host = std::make_unique<QWidget>();
        pm.Init(host.get());
    }
    template <class T> T* Build(const char* layout) {
        CDialogBuilder builder;
        auto* control =
            dynamic_cast<T*>(builder.Create(QString::fromLatin1(layout), {}, nullptr, &pm));
        if (control) {
            control->setParent(host.get());
            control->SetManager(&pm, nullptr);
        }
        return control;
    }
    std::unique_ptr<QWidget> host;
    CPaintManagerUI pm;
};

TEST_F(DeviceListItems, IconSetFollowsKindAndVariant) {
    auto* item = Build<CDeviceOptionUI>("XML\\CustomControlXML\\DeviceOption.xml");
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->SelectOption(), nullptr);
    struct Case {
        DeviceKind kind;
        int variant;
        const char* normal; // expected normal image afterwards
    };
    const Case cases[] = {
        {1, 0, "common/device_ico/kb_device_normal.png"},
        {2, 5, "common/device_ico/ms_device_normal.png"},
        {3, 0, "common/device_ico/hard_mp_device_normal.png"},
        {3, 1, "common/device_ico/soft_mp_device_normal.png"},
        {3, 2, "common/device_ico/soft_mp_device_normal.png"}, // keeps what it had
        {4, 0, "common/device_ico/hd_device_normal.png"},
        {7, 0, "common/device_ico/hd_device_normal.png"},
        {5, 0, "common/device_ico/hub_device_normal.png"},
        {9, 0, "common/device_ico/unknow_device_normal.png"},
    };
    for (const Case& c : cases) {
        item->SetDeviceType(c.kind, c.variant);
        EXPECT_EQ(item->ImageName(CDeviceOptionUI::Normal), QLatin1String(c.normal))
            << c.kind << "/" << c.variant;
        // Every name the program can ask for is in the skin.
        EXPECT_FALSE(
            CPaintManagerUI::GetImage(item->ImageName(CDeviceOptionUI::SynchroSelected)).isNull())
            << c.kind;
    }
}

TEST_F(DeviceListItems, LinkMissesWrapAtTwenty) {
    CDeviceOptionUI item;
    for (int i = 1; i <= 19; ++i)
        item.CountLinkMiss();
    EXPECT_EQ(item.LinkMisses(), 19);
    item.CountLinkMiss();
    EXPECT_EQ(item.LinkMisses(), 0);
}

TEST_F(DeviceListItems, PowerItemShowsTheStatusBytes) {
    auto* power = Build<CMpDevicePowerUI>("XML\\CustomControlXML\\MpDevicePower.xml");
    ASSERT_NE(power, nullptr);
    auto* progress = dynamic_cast<CProgressUI*>(
        pm.FindSubControlByName(power, QStringLiteral("device_Power_progress")));
    CControlUI* value = pm.FindSubControlByName(power, QStringLiteral("device_power_value"));
    CControlUI* logo = pm.FindSubControlByName(power, QStringLiteral("device_wuxian_logo"));
    CControlUI* status = pm.FindSubControlByName(power, QStringLiteral("device_power_status"));
    CControlUI* phone = pm.FindSubControlByName(power, QStringLiteral("device_phone_type"));
    ASSERT_TRUE(progress && value && logo && status && phone);

    struct Case {
        DeviceKind kind;
        std::array<BYTE, 6> bytes; // battery, charging, -, receiver, -, phone
        const char* text;
        bool progressShown;
        bool logoShown;
        const char* image;
    };
    const Case cases[] = {
        {2, {80, 0, 0, 0, 0, 0}, "80%", true, false, "file='power/powered.png'"},
        {2, {35, 1, 0, 1, 0, 0}, "35%", false, true, "file='power/powering.png'"},
        {2, {35, 1, 0, 0, 0, 0}, "35%", true, false, "file='power/powering.png'"},
        // On battery the picture follows the level; the bar fills from the left.
        {1, {5, 2, 0, 1, 0, 0}, "5%", true, true, "file='power/power_0.png'"},
        {2, {3, 2, 0, 0, 0, 0}, "3%", true, false, "file='power/power_0.png'"},
        {2, {40, 2, 0, 0, 0, 0}, "40%", true, false, "file='power/power_2.png'"},
        {2, {100, 2, 0, 0, 0, 0}, "100%", true, false, "file='power/power_4.png'"},
        {2, {100, 1, 0, 0, 0, 0}, "100%", true, false, "file='power/powering.png'"},
    };
    for (const Case& c : cases) {
        power->SetDeviceType(c.kind, 0);
        logo->SetVisible(false);
        power->ShowPowerStatus(c.bytes);
        EXPECT_EQ(value->GetText(), QLatin1String(c.text));
        EXPECT_EQ(progress->GetValue(), c.bytes[0]);
        EXPECT_EQ(progress->IsVisible(), c.progressShown) << c.text;
        EXPECT_EQ(logo->IsVisible(), c.logoShown) << c.text;
        EXPECT_EQ(status->GetBkImage(), QLatin1String(c.image));
    }

    // The phone on the mouse pad's charger, unknown values as none.
    power->SetDeviceType(3, 0);
    const std::pair<BYTE, const char*> phones[] = {{1, "Phone_type_iphone"},
                                                   {2, "Phone_type_samsung"},
                                                   {3, "Phone_type_other"},
                                                   {0, "Phone_type_no_device"},
                                                   {9, "Phone_type_no_device"}};
    for (const auto& [byte, key] : phones) {
        power->ShowPowerStatus({50, 0, 0, 0, 0, byte});
        EXPECT_EQ(phone->GetBkImage(),
                  QStringLiteral("file='power/%1.png'").arg(QLatin1String(key)));
    }
}

} // namespace
