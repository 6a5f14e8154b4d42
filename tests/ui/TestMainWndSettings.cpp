// The main window and its settings window with the simulated mouse: the update
// identities the window hands over (the release number of the mouse's path, the
// program's version), and "setbtn" opening one settings window beside the window.

#include "MouseWndFixture.h"
#include "support/ModalDriver.h"

#include "online/CSetWnd.h"
#include "online/UpdateCheck.h"
#include "uikit/UiTestDriver.h"

namespace mainwndtest {
namespace {

using testsupport::WhenWindowShown;

class MainWndSettingsTest : public MouseWndFixture {};

TEST_F(MainWndSettingsTest, UpdateIdentitiesFollowTheMousesPath) {
    OpenWithMouse();
    std::vector<UpdateIdentity> rows = window->UpdateIdentities();
    ASSERT_EQ(rows.size(), kUpdateIdentities.size());
    EXPECT_EQ(rows[0].version, 0x105);
    EXPECT_EQ(rows[0].flag, 1);
    EXPECT_EQ(tivrel::online::CheckBody(rows[0]),
              QByteArray("app_key=KAVRO_1_MT42Q09B_Dorezed A-20D Ivida_1&version=105", 59));
    EXPECT_EQ(tivrel::online::CheckBody(rows.back()),
              QByteArray("app_key=KAVRO_0_ALL_AP_1&version=105", 37));

    ASSERT_EQ(Sim("plug mouse receiver"), "ok");
    ASSERT_TRUE(WaitFor([this] { return window->Catalog().isPresent(6); }, 2000));
    ASSERT_EQ(Sim("unplug mouse cable"), "ok");
    ASSERT_TRUE(
        WaitFor([this] { return mouse->IsReceiverPath() && mouse->Channel().IsOpen(); }, 3000));
    rows = window->UpdateIdentities();
    EXPECT_EQ(rows[0].version, 0x103);
    EXPECT_EQ(rows[0].flag, -1);
    EXPECT_EQ(tivrel::online::CheckBody(rows[0]),
              QByteArray("app_key=KAVRO_1_MT42Q09B_Dorezed A-20D Ivida_-1&version=103", 60));
}

TEST_F(MainWndSettingsTest, SettingsButtonOpensOneWindowBesideTheMainWindow) {
    // No service set (a fresh settings file): the window opens, says so, sends nothing.
    OpenWithMouse();
    QRect mainFrame;
    QPoint at;
    int status = -1;
    int entries = -1;
    int windows = 0;
    const auto drive = WhenWindowShown(QStringLiteral("SetWnd"), [&](CWindowWnd& w) {
        auto& settings = dynamic_cast<CSetWnd&>(w);
        mainFrame = window->GetHWND()->frameGeometry();
        at = w.GetHWND()->pos();
        status = settings.StatusCode();
        entries = settings.EntryCount();
        window->OpenSettingsWindow(true); // a second request raises the open one
        for (QWidget* top : QApplication::topLevelWidgets())
            windows += top->objectName() == QLatin1String("SetWnd") && top->isVisible() ? 1 : 0;
        w.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    testsupport::ClearPendingQuit(); // an earlier test's window ended the loop
    ASSERT_TRUE(UiTestDriver(Pm()).Click(QStringLiteral("setbtn")));
    ASSERT_TRUE(WaitFor([&drive] { return drive->shown; }, 3000));
    EXPECT_FALSE(drive->timedOut);
    EXPECT_EQ(window->SettingsWindow(), nullptr);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(at, CSetWnd::BesideMainWindow(mainFrame, CSetWnd::kWidth * window->WindowDpi() / 96,
                                            window->WindowDpi()));
    EXPECT_EQ(status, CSetWnd::kStatusNoService);
    EXPECT_EQ(entries, 2); // the mouse and the program
    // The system close ended the settings window only.
    EXPECT_TRUE(window->IsWindow());
}

} // namespace
} // namespace mainwndtest
