// The device API's program side inside the real main window against the simulated
// mouse: a setting changed through the API ends up where the window's control puts
// it (the control, the profile file, the mouse), a refused one changes nothing, and
// the published devices follow the mouse.

#include "MouseWndFixture.h"

#include "device/CommandProtocol.h"
#include "mouse/MousePage.h"
#include "profile/JsonFile.h"
#include "ui/CDeviceProfileUI.h"
#include "ui/DeviceApi.h"
#include "ui/ProfileCommands.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CSliderUI.h"

#include <QFile>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mainwndtest {
namespace {

using tivrel::BusAnswer;
// Writes counts only requests with one of these two commands.
constexpr BYTE kWriteData = tivrel::CMD_WRITE_DATA;
constexpr BYTE kWriteKeys = tivrel::CMD_WRITE_KEYS;
// The API addresses the mouse on its cable by this ID. The published device list uses the same ID.
const QString kMouse = QStringLiteral("mouse-cable");

class MainWndDeviceApi : public MouseWndFixture {
protected:
    // Extends the base opener with a check that the window exposes the device API.
    void OpenWithMouse() {
        MouseWndFixture::OpenWithMouse();
        ASSERT_NE(Api(), nullptr);
    }

    DeviceApi* Api() { return window->DeviceBusApi(); }

    // The call's answer, once it came.
    template <typename Call> BusAnswer Await(Call call) {
        // The answer is stored by the callback. After 10 s without one, an error answer reading
        // "no answer" is returned, so no test waits forever.
        std::optional<BusAnswer> answer;
        call([&answer](const BusAnswer& a) { answer = a; });
        EXPECT_TRUE(WaitFor([&] { return answer.has_value(); }, 10000));
        return answer.value_or(BusAnswer::Error(QStringLiteral("no answer"), {}));
    }
    BusAnswer Set(const QString& key, const QVariant& value) {
        return Await([&](auto done) { Api()->setSetting(kMouse, key, value, done); });
    }
    BusAnswer Get(const QString& key) {
        return Await([&](auto done) { Api()->getSetting(kMouse, key, done); });
    }

    int Writes() {
        int writes = 0;
        for (const auto& [command, address] : Requests())
            writes += command == kWriteData || command == kWriteKeys ? 1 : 0;
        return writes;
    }
    // Reads the first Device entry of the profile file on disk, not the page's copy held in
    // memory.
    Json::Value Section() { return ReadJsonFile(mouse->GetProfilePath())["Device"][0]; }
    QByteArray ProfileBytes() {
        QFile file(mouse->GetProfilePath());
        // An unreadable profile gives empty bytes, and these are compared before and after refused
        // calls.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(MainWndDeviceApi, ADpiStageSetThroughTheApiIsTheSlidersChange) {
    OpenWithMouse();
    // 1650 is asked for, but the slider, the edit, the file, the mouse and the read-back are all
    // expected to show 1800.
    const BusAnswer set = Set(QStringLiteral("dpi.stage.2"), 1650);
    ASSERT_TRUE(set.ok()) << set.text.toStdString();
    // Stage 2 is the panel's second row.
    EXPECT_EQ(Pm()->FindControlAs<CSliderUI>(QStringLiteral("DPI_slider_1"))->GetValue(), 1800);
    EXPECT_EQ(Pm()->FindControlAs<CEditUI>(QStringLiteral("DPI_edit_1"))->GetText(),
              QStringLiteral("1800"));
    EXPECT_EQ(Section()["DPIStages"]["StageDPIs"][1]["StageDPIX"].asInt(), 1800);
    EXPECT_EQ(DeviceStageDpi(1), 1800);
    const int writes = Writes();
    EXPECT_GE(writes, 2);
    // Each write is sent twice, so an odd total would mean one write was lost.
    EXPECT_EQ(writes % 2, 0); // sent twice, as the slider sends
    EXPECT_EQ(Get(QStringLiteral("dpi.stage.2")).value, QVariant(1800));

    // The log is cleared so the refused call's writes are counted on their own.
    ClearLog();
    const QByteArray file = ProfileBytes();
    const BusAnswer refused = Set(QStringLiteral("dpi.stage.2"), 99999);
    EXPECT_EQ(refused.error, tivrel::kDeviceErrorInvalidValue);
    EXPECT_TRUE(refused.text.contains(QLatin1String("600-7200"))) << refused.text.toStdString();
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(ProfileBytes(), file);
    EXPECT_EQ(Pm()->FindControlAs<CSliderUI>(QStringLiteral("DPI_slider_1"))->GetValue(), 1800);
}

TEST_F(MainWndDeviceApi, RefusedChangesTouchNothing) {
    OpenWithMouse();
    // API stage numbers are the profile's zero-based active stage plus one. The case built from it
    // tries to disable the stage that is active.
    const int active = mouse->Profile().GetActiveStage() + 1;
    const struct {
        QString key;
        QVariant value;
        QString error;
    } cases[] = {
        {QStringLiteral("dpi.stage.2"), QStringLiteral("1650"), tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("dpi.stage.2"), 599, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("dpi.stage.2"), 7201, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("dpi.stage.8"), 1600, tivrel::kDeviceErrorNoSuchSetting},
        {QStringLiteral("dpi.stage.0"), 1600, tivrel::kDeviceErrorNoSuchSetting},
        {QStringLiteral("dpi.turbo"), 1, tivrel::kDeviceErrorNoSuchSetting},
        {QStringLiteral("dpi.active"), 0, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("dpi.active"), 8, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("dpi.stage.%1.enabled").arg(active), false,
         tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("dpi.stage.3.enabled"), 0, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("dpi.stage.3.colour"), QStringLiteral("#12345"),
         tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("report-rate"), 300, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("lighting.mode"), QStringLiteral("disco"),
         tivrel::kDeviceErrorInvalidValue},
        // Offered by the table, hidden from the panel's list.
        {QStringLiteral("lighting.mode"), QStringLiteral("light_effect_custom"),
         tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("lighting.brightness"), 5, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("lighting.speed"), -1, tivrel::kDeviceErrorInvalidValue},
        {QStringLiteral("lighting.colour"), QStringLiteral("red"),
         tivrel::kDeviceErrorInvalidValue},
    };
    // The file bytes are compared as a whole, so even a rewrite with the same content would fail.
    const QByteArray file = ProfileBytes();
    for (const auto& c : cases) {
        const BusAnswer answer = Set(c.key, c.value);
        EXPECT_EQ(answer.error, c.error) << c.key.toStdString() << " " << answer.text.toStdString();
        EXPECT_FALSE(answer.text.isEmpty()) << c.key.toStdString();
    }
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(ProfileBytes(), file);
}

// Each key reads back what it was set to, and the window's control and the mouse
// show it.
TEST_F(MainWndDeviceApi, EveryKeyReadsWhatItWasSetTo) {
    OpenWithMouse();
    const struct {
        QString key;
        QVariant value;
    } cases[] = {
        {QStringLiteral("dpi.stage.3"), 2000},
        {QStringLiteral("dpi.stage.3.colour"), QStringLiteral("#102030")},
        {QStringLiteral("dpi.stage.6.enabled"), false},
        {QStringLiteral("dpi.active"), 3},
        {QStringLiteral("report-rate"), 500},
        {QStringLiteral("lighting.mode"), QStringLiteral("light_effect_static")},
        {QStringLiteral("lighting.brightness"), 2},
        {QStringLiteral("lighting.speed"), 1},
        {QStringLiteral("lighting.colour"), QStringLiteral("#00ff80")},
    };
    for (const auto& c : cases) {
        const BusAnswer set = Set(c.key, c.value);
        EXPECT_TRUE(set.ok()) << c.key.toStdString() << " " << set.text.toStdString();
        // Each key is read back right after it is set, before the next case can change it.
        EXPECT_EQ(Get(c.key).value, c.value) << c.key.toStdString();
    }
    // API numbers are one-based and control names zero-based. dpi.active 3 selects check 2, stage
    // 6 maps to enable check 5, and rate 500 selects polling option 2.
    EXPECT_TRUE(Pm()->FindControlAs<COptionUI>(QStringLiteral("DPI_select_check_2"))->IsSelected());
    EXPECT_FALSE(
        Pm()->FindControlAs<COptionUI>(QStringLiteral("DPI_enable_check_5"))->IsSelected());
    EXPECT_TRUE(
        Pm()->FindControlAs<COptionUI>(QStringLiteral("polling_rate_option_2"))->IsSelected());
    EXPECT_EQ(Pm()->FindControlAs<CSliderUI>(QStringLiteral("deng_light_slider"))->GetValue(), 2);
    EXPECT_EQ(Section()["LightInfo"]["Light"].asInt(), 2);
    EXPECT_EQ(Section()["LightInfo"]["Speed"].asInt(), 1);
    EXPECT_EQ(DeviceStageDpi(2), 2000);
    // The simulator's answer is hex text; it has to be the cable's rate index 2 set above.
    EXPECT_EQ(std::stoi(Sim("read mouse 11 1"), nullptr, 16), 2); // the cable's rate index
    EXPECT_FALSE(mouse->Protocol().OutOfStep());
}

TEST_F(MainWndDeviceApi, AProfileSwitchIsTheListsSwitch) {
    OpenWithMouse();
    // A second profile is added, the first is applied, and the device work is settled before the
    // log is cleared. This way only the API switch's requests are counted.
    CDeviceProfileUI* panel = ProfileCommands::FindPanel(mouse);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->AddProfile());
    panel->SelectProfile(0, false);
    ProfileCommands::ApplySelected(mouse, window->GetHWND());
    const QString second = panel->ProfileNames().value(1);
    ASSERT_TRUE(mouse->SettleDeviceWork());
    ClearLog();

    const BusAnswer unknown =
        Await([&](auto done) { Api()->selectProfile(kMouse, QStringLiteral("Nope"), done); });
    EXPECT_EQ(unknown.error, tivrel::kDeviceErrorInvalidValue);
    EXPECT_EQ(Writes(), 0);

    const BusAnswer switched =
        Await([&](auto done) { Api()->selectProfile(kMouse, second, done); });
    ASSERT_TRUE(switched.ok()) << switched.text.toStdString();
    EXPECT_EQ(panel->SelectedIndex(), 1);
    EXPECT_EQ(mouse->CurrentProfileId(), panel->SelectedId());
    // These hold the first write to address 0 and the first key write. The keys must be written
    // after the block.
    int block = -1, keys = -1;
    const auto requests = Requests();
    for (int i = 0; i < static_cast<int>(requests.size()); ++i) {
        const auto [command, address] = requests[static_cast<std::size_t>(i)];
        if (command == kWriteData && address == 0 && block < 0)
            block = i;
        if (command == kWriteKeys && keys < 0)
            keys = i;
    }
    EXPECT_GE(block, 0);
    EXPECT_GT(keys, block);
    const std::vector<tivrel::BusDevice> devices = Api()->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].activeProfile, second);
    EXPECT_EQ(devices[0].profiles.size(), 2);
}

TEST_F(MainWndDeviceApi, PublishedDevicesFollowTheMouse) {
    OpenWithMouse();
    std::vector<tivrel::BusDevice> devices = Api()->Devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, kMouse);
    EXPECT_EQ(devices[0].path, QStringLiteral("cable"));
    EXPECT_TRUE(devices[0].connected);
    // Battery 15, charging, is set in the simulator; the published list must pick it up through
    // the page's own poll.
    ASSERT_EQ(Sim("status mouse 15 1"), "ok");
    // The page's status poll brings it; the published list follows without a call.
    EXPECT_TRUE(WaitFor(
        [this] {
            const auto published = Api()->Service().devices();
            return published.size() == 1 && published[0].battery == 15 && published[0].charging;
        },
        5000));

    ASSERT_EQ(Sim("plug mouse receiver"), "ok");
    // The receiver is given time to be seen before the cable goes, so the mouse moves to it
    // instead of disappearing.
    QTest::qWait(300);
    ASSERT_EQ(Sim("unplug mouse cable"), "ok");
    EXPECT_TRUE(WaitFor(
        [this] {
            const auto published = Api()->Service().devices();
            return published.size() == 1 && published[0].id == QLatin1String("mouse-receiver") &&
                   published[0].path == QLatin1String("receiver");
        },
        5000));
    // After the move the mouse is published as mouse-receiver, so the old cable ID finds no
    // device.
    const BusAnswer gone =
        Await([&](auto done) { Api()->getSetting(kMouse, QStringLiteral("dpi.active"), done); });
    EXPECT_EQ(gone.error, tivrel::kDeviceErrorNoSuchDevice);
}

} // namespace
} // namespace mainwndtest
