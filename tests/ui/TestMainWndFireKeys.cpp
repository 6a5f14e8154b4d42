// The fire-key panel inside the real main window against the simulated mouse: an edit
// lands in the set's file at once, and "Write to mouse" puts the four sets into the
// mouse, by cable and through the receiver; a mouse that does not answer is told.

#include "MainWndFixture.h"

#include "dialogs/CMsgWnd.h"
#include "macro/FireKeySets.h"
#include "mouse/MousePage.h"
#include "pages/CShootControlUI.h"
#include "profile/JsonFile.h"
#include "ui/CDeviceProfileUI.h"
#include "uikit/COptionUI.h"
#include "uikit/UiTestDriver.h"

#include <string>

namespace mainwndtest {
namespace {

class MainWndFireKeys : public MainWndFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        CDeviceProfileUI::SetMessageFunction({});
        MainWndFixture::TearDown();
    }
    void Open(const std::string& path) {
        CDeviceProfileUI::SetMessageFunction([this](QWidget*, const QString& text, bool, int) {
            messages << text;
            return MSG_RESULT_CONFIRM;
        });
        OpenWindow();
        ASSERT_EQ(Sim("plug mouse " + path), "ok");
        ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 3000));
        mouse = dynamic_cast<MousePage*>(MouseDevicePage());
        ASSERT_NE(mouse, nullptr);
        ASSERT_TRUE(WaitFor([this] { return mouse->Protocol().Ready(); }, 3000));
        ui = std::make_unique<UiTestDriver>(Pm());
        ASSERT_TRUE(ui->Click(QStringLiteral("cursor_Op_tab")));
        panel = mouse->ShootPanel();
        ASSERT_NE(panel, nullptr);
    }
    static std::string Hex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

    MousePage* mouse = nullptr;
    CShootControlUI* panel = nullptr;
    std::unique_ptr<UiTestDriver> ui;
    QStringList messages;
};

TEST_P(MainWndFireKeys, EditsReachTheFileAndTheWriteReachesTheMouse) {
    Open(GetParam());
    ASSERT_TRUE(ui->Select(QStringLiteral("shoot_gun_op_1")));
    ASSERT_TRUE(ui->Select(QStringLiteral("bullet_op_2")));
    if (!panel->FindSubControl(QStringLiteral("bullet_x_check"))->IsSelected()) {
        ASSERT_TRUE(ui->Click(QStringLiteral("bullet_x_check")));
    }
    ASSERT_TRUE(ui->ReplaceText(QStringLiteral("bullet_x_eidt"), QStringLiteral("3")));
    ASSERT_TRUE(ui->FocusOut(QStringLiteral("bullet_x_eidt")));
    const FireKeyShot shot = ReadFireKeyShot(panel->SetPath(1), 2);
    EXPECT_TRUE(shot.left);
    EXPECT_EQ(shot.x, 3);

    ASSERT_TRUE(ui->Click(QStringLiteral("shootdate_save_btn")));
    ASSERT_TRUE(mouse->SettleDeviceWork());
    EXPECT_EQ(Sim("firekeys mouse check"), "ok");
    EXPECT_EQ(Sim("firekeys mouse"), Hex(BuildFireKeyImage(mouse->DeviceFolder()).bytes))
        << "the mouse holds the four sets as the files have them";
    EXPECT_TRUE(messages.isEmpty());

    // Steps stay inside the set.
    ASSERT_TRUE(ui->Select(QStringLiteral("bullet_op_29")));
    ASSERT_TRUE(ui->Click(QStringLiteral("bullet_selected_next")));
    EXPECT_EQ(panel->CurrentBullet(), 29);
}

// The fire-key rows belong to the mouse's page: with the pad's page selected, the
// mouse's controls reach nothing (a write would fail here and be told).
TEST_P(MainWndFireKeys, WithThePadsPageSelectedTheRowsDoNothing) {
    Open(GetParam());
    ASSERT_EQ(Sim("fault mouse noreply 1 1000000"), "ok");
    ASSERT_EQ(Sim("plug pad cable"), "ok");
    DeviceListController& list = window->Devices();
    // The pad's item comes with the pad.
    ASSERT_TRUE(WaitFor([&list] {
        CDeviceOptionUI* pad = list.Item(list.ItemIndexOfFamily(2));
        return pad && pad->IsVisible();
    }));
    list.ShowItem(list.ItemIndexOfFamily(2), true, true);
    ASSERT_EQ(window->SelectedPage()->FamilyKindOfPage(), DEVICE_KIND_MOUSE_PAD);

    const int gun = panel->CurrentGun();
    auto* option =
        qobject_cast<COptionUI*>(panel->FindSubControl(QStringLiteral("shoot_gun_op_3")));
    ASSERT_NE(option, nullptr);
    option->Selected(true, true); // tells the window, as a click would
    Pm()->SendNotify(panel->FindSubControl(QStringLiteral("shootdate_save_btn")),
                     QStringLiteral("click"));
    QTest::qWait(200);
    ASSERT_TRUE(mouse->SettleDeviceWork());
    EXPECT_EQ(panel->CurrentGun(), gun);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(MainWndFireKeys, AMouseThatDoesNotAnswerIsTold) {
    Open(GetParam());
    ASSERT_EQ(Sim("fault mouse noreply 1 1000000"), "ok");
    ASSERT_TRUE(ui->Click(QStringLiteral("shootdate_save_btn")));
    ASSERT_TRUE(
        WaitFor([this] { return messages.contains(QStringLiteral("shoot_write_failed")); }, 15000))
        << messages.join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paths, MainWndFireKeys, ::testing::Values("cable", "receiver"));

} // namespace
} // namespace mainwndtest
