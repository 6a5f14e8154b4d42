// The main window against the simulated mouse: start-up, the device list on
// plugging and unplugging, cable and receiver, tray and exit, language, DPI,
// and suspend.

#include "MainWndFixture.h"

#include "mouse/MousePage.h"
#include "pages/DeviceFamily.h"
#include "platform/MessageNumbers.h"
#include "platform/RegisteredMessages.h"
#include "profile/AtomicFile.h"
#include "ui/MainWndRoutes.h"
#include "uikit/CResourceManager.h"

#include <QDir>
#include <QFile>

namespace mainwndtest {
namespace {

class MainWndTest : public MainWndFixture {};

// Yields null for a page that is not a MousePage, so each caller asserts on the result before it
// uses it.
MousePage* AsMouse(DevicePage* page) {
    return dynamic_cast<MousePage*>(page);
}

// One clean first paint: the first pass shows the window once, laid out for the screen
// already, with the notice and no family's page.
TEST_F(MainWndTest, TheFirstPassShowsTheWindowOnceLaidOut) {
    OpenWindow();
    ASSERT_TRUE(WindowVisible());
    // The size scales with the DPI. At 96 it is the layout constants, and at 144 it is one and a
    // half times those, for example 1000x640 becoming 1500x960 as LayoutFollowsTheScreen checks.
    const QSize laidOut =
        QSize(CMainWnd::kLayoutWidth, CMainWnd::kLayoutHeight) * window->WindowDpi() / 96;
    // One show event, with both first sizes already at the scaled layout, means the window was
    // never shown at another size and then resized.
    EXPECT_EQ(showEvents.shows, 1);
    EXPECT_EQ(showEvents.firstWindowSize, laidOut);
    EXPECT_EQ(showEvents.firstRootSize, laidOut);
    EXPECT_EQ(window->GetHWND()->size(), laidOut);
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(window->SelectedPage(), nullptr);
    EXPECT_EQ(window->Devices().ItemCount(), 0);
    EXPECT_TRUE(window->Devices().AllPages().isEmpty());
}

// A family's page, list item and power item come with its first device, not at start;
// the list keeps the families' order whichever device came first, and a device that
// comes back finds its page.
TEST_F(MainWndTest, AFamilysPageIsBuiltWhenItsFirstDeviceArrives) {
    OpenWindow();
    DeviceListController& list = window->Devices();
    // Counts the pages built for one family list, so each check can tell that a family without a
    // device still has none.
    const auto pageCount = [&list](DeviceListController::PageList family) {
        return list.Pages(family).size();
    };
    ASSERT_EQ(Sim("plug pad cable"), "ok");
    ASSERT_TRUE(WaitFor([&] { return pageCount(DeviceListController::MousePads) == 1; }, 2000));
    EXPECT_EQ(pageCount(DeviceListController::Mice), 0);
    // The pad's family, 2, holds the only item, at index 0. Once the mouse arrives, family 0 takes
    // index 0 and pushes family 2 to index 1.
    EXPECT_EQ(list.ItemIndexOfFamily(2), 0);

    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    EXPECT_EQ(list.ItemIndexOfFamily(0), 0);
    EXPECT_EQ(list.ItemIndexOfFamily(2), 1);
    EXPECT_EQ(pageCount(DeviceListController::Keyboards), 0);

    // The page pointer is kept across the unplug and replug so the test can check that the same
    // page is reused.
    DevicePage* mouse = MouseDevicePage();
    ASSERT_EQ(Sim("unplug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return !MouseItemShown(); }, 2000));
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    EXPECT_EQ(MouseDevicePage(), mouse);
    // Two pages and two items after the replug show that the returning mouse added no duplicate.
    EXPECT_EQ(list.AllPages().size(), 2);
    EXPECT_EQ(list.ItemCount(), 2);
}

TEST_F(MainWndTest, CableShowsSelectsAndReadsTheMouseAndUnplugHidesIt) {
    // The mouse's active stage 3 must reach the page from the performance block.
    ASSERT_EQ(Sim("write mouse 12 03"), "ok");
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    EXPECT_EQ(window->SelectedPage(), MouseDevicePage());
    EXPECT_EQ(window->Devices().Pages(DeviceListController::Mice).size(), 1);
    EXPECT_FALSE(NoticeShown());
    MousePage* mouse = AsMouse(MouseDevicePage());
    ASSERT_NE(mouse, nullptr);
    // The page has opened its channel on the cable path, not the receiver path.
    EXPECT_TRUE(mouse->Channel().IsOpen());
    EXPECT_FALSE(mouse->IsReceiverPath());
    // The key table arrives from an asynchronous read, so the test waits for it before it reads
    // the info block.
    ASSERT_TRUE(WaitFor([mouse] { return mouse->Protocol().HasKeyTable(); }, 3000));
    EXPECT_EQ(mouse->Protocol().InfoBlock()[2], 0x02); // device class of the mouse
    EXPECT_TRUE(WaitFor([mouse] { return mouse->Profile().GetActiveStage() == 3; }, 2000));

    ASSERT_EQ(Sim("unplug mouse cable"), "ok");
    // The timer starts at the unplug, and the item has to disappear within 600 ms of it.
    QElapsedTimer gone;
    gone.start();
    ASSERT_TRUE(WaitFor([this] { return !MouseItemShown(); }, 2000));
    EXPECT_LT(gone.elapsed(), 600);
    // Closing the channel on removal is checked on the page object kept from before the unplug.
    EXPECT_FALSE(mouse->Channel().IsOpen());
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(window->SelectedPage(), nullptr);
}

// Unplugged before its first read was due (a slow device, a quick hand): the item stays
// hidden. Before, the pending read showed it again, "Connected", for a device gone.
TEST_F(MainWndTest, ADeviceUnpluggedBeforeItsFirstReadStaysGone) {
    OpenWindow();
    ASSERT_EQ(Sim("fault mouse latency 200"), "ok");
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    ASSERT_EQ(Sim("unplug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return !MouseItemShown(); }, 2000));
    // Waiting the initial read delay plus 300 ms lets the read that was scheduled at the plug fall
    // due before the item is checked again.
    QTest::qWait(static_cast<int>(DeviceListController::kInitialReadDelay) + 300);
    EXPECT_FALSE(MouseItemShown());
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(window->SelectedPage(), nullptr);
}

TEST_F(MainWndTest, TheCatalogueTakesTheSimulatorsIdsLast) {
    // The owner's DeviceIds.json is written into the config folder before the window opens, so the
    // catalogue loaded at start-up includes it.
    QDir().mkpath(configDir.filePath(QStringLiteral("tivrel")));
    QFile owner(configDir.filePath(QStringLiteral("tivrel/DeviceIds.json")));
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.write(R"({"devices": [{"device": "headset", "id": "abcd:0001"}]})");
    owner.close();
    OpenWindow();
    const DeviceCatalogData& data = window->Catalog().data();
    EXPECT_EQ(data.rows[0].vendorId, 0x320F); // the simulator's keyboard
    EXPECT_EQ(data.rows[0].productId, 0x2231);
    EXPECT_EQ(data.listPresets[1].productId, 0x2231);
    EXPECT_EQ(data.rows[10].vendorId, 0x1209); // its list is read after the owner's file
    EXPECT_EQ(data.rows[10].productId, 0x0004);

    // The keyboard takes its rows and shows its item beside the mouse's.
    ASSERT_EQ(Sim("plug keyboard cable"), "ok");
    // The keyboard's arrival marks both catalogue rows 0 and 1 present, yet only one list item
    // becomes visible.
    ASSERT_TRUE(WaitFor([this] { return window->Catalog().isPresent(0); }));
    EXPECT_TRUE(window->Catalog().isPresent(1));
    EXPECT_TRUE(WaitFor([this] { return window->Devices().VisibleItemCount() == 1; }));
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    EXPECT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    EXPECT_EQ(window->Devices().VisibleItemCount(), 2);
}

TEST_F(MainWndTest, HidingTheSelectedItemSelectsTheNextVisibleOne) {
    OpenWindow();
    DeviceListController& list = window->Devices();
    // Two items of the mouse's family (row 4, its cable) stand in for two devices.
    ASSERT_TRUE(list.BuildFamilyPage(4, 0));
    ASSERT_TRUE(list.BuildFamilyPage(4, 0));
    const int first = 0;
    const int second = 1;
    ASSERT_EQ(list.ItemCount(), 2);
    // Only the first call passes true as the third argument, and the assert below shows that this
    // leaves item 0 selected.
    list.ShowItem(first, true, true);
    list.ShowItem(second, true, false);
    ASSERT_EQ(list.SelectedItemIndex(), first);
    EXPECT_FALSE(NoticeShown());

    // SelectNext and SelectPrevious step through the visible items and stay put at the ends.
    list.SelectNext();
    EXPECT_EQ(list.SelectedItemIndex(), second);
    list.SelectNext(); // nothing after the last
    EXPECT_EQ(list.SelectedItemIndex(), second);
    list.SelectPrevious();
    EXPECT_EQ(list.SelectedItemIndex(), first);

    // Hiding the selected item moves the selection to the next visible one and shows that item's
    // page. Hiding the last visible item leaves -1 selected and brings the notice back.
    list.HideAndReselect(first);
    EXPECT_FALSE(list.Item(first)->IsVisible());
    EXPECT_EQ(list.SelectedItemIndex(), second);
    EXPECT_EQ(window->SelectedPage(), list.Item(second)->Page());
    list.HideAndReselect(second);
    EXPECT_EQ(list.SelectedItemIndex(), -1);
    EXPECT_TRUE(NoticeShown());
    list.HideAndReselect(-1); // ignored
    // Index 7 is past both items; like -1 above, it is only expected to return without a change
    // being checked.
    list.HideAndReselect(7);
}

TEST_F(MainWndTest, ReceiverBesideTheCableKeepsTheCableUntilTheCableGoes) {
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    DevicePage* page = MouseDevicePage();
    ASSERT_EQ(Sim("plug mouse receiver"), "ok");
    // Row 6 becoming present shows the receiver was seen. The short wait after it gives a wrong
    // switch of path time to happen before the page is checked.
    ASSERT_TRUE(WaitFor([this] { return window->Catalog().isPresent(6); }, 2000));
    QTest::qWait(100);
    EXPECT_FALSE(page->IsReceiverPath());
    EXPECT_TRUE(page->Channel().IsOpen());

    ASSERT_EQ(Sim("unplug mouse cable"), "ok");
    // The same page object moves to the receiver path and reopens its channel there, so the
    // selection does not change.
    ASSERT_TRUE(
        WaitFor([page] { return page->IsReceiverPath() && page->Channel().IsOpen(); }, 3000));
    EXPECT_TRUE(MouseItemShown());
    EXPECT_EQ(window->SelectedPage(), page);

    // And back: the cable takes over again.
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(
        WaitFor([page] { return !page->IsReceiverPath() && page->Channel().IsOpen(); }, 3000));
    EXPECT_TRUE(MouseItemShown());
}

TEST_F(MainWndTest, UnlinkedMouseBehindTheReceiverStaysHiddenAndCountsMisses) {
    // The mouse is set out of reach before the window opens, so the first link check after the
    // receiver arrives already fails.
    ASSERT_EQ(Sim("link mouse off"), "ok");
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse receiver"), "ok");
    ASSERT_TRUE(WaitFor(
        [this] { return MouseDevicePage() && MouseDevicePage()->Channel().IsOpen(); }, 2000));
    CDeviceOptionUI* item = MouseItem();
    // The first link check comes 500 ms after the arrival and finds no mouse.
    ASSERT_TRUE(WaitFor([item] { return item->LinkMisses() == 1; }, 2000));
    EXPECT_FALSE(item->IsVisible());
    // The notice says the receiver is there and the mouse is not reached.
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(Find("no_device_title")->GetText(),
              QStringLiteral("Receiver connected, mouse not reached"));
    EXPECT_TRUE(Pm()->HasTimer(item, CDeviceOptionUI::kTimerInitialRead)); // retried in 3 s

    // The timer is driven directly instead of waiting out each retry. Nine more checks raise the
    // misses from 1 to 10, and ten further checks leave the count back at 0 with the item still
    // hidden.
    for (int miss = 2; miss <= 10; ++miss)
        item->DoTimer(CDeviceOptionUI::kTimerInitialRead);
    EXPECT_EQ(item->LinkMisses(), 10);
    for (int miss = 11; miss <= 20; ++miss)
        item->DoTimer(CDeviceOptionUI::kTimerInitialRead);
    EXPECT_EQ(item->LinkMisses(), 0);
    EXPECT_FALSE(item->IsVisible());

    // Once the mouse is in reach the next check shows it.
    ASSERT_EQ(Sim("link mouse on"), "ok");
    // After the link comes back, one more check is enough for the item to be shown.
    item->DoTimer(CDeviceOptionUI::kTimerInitialRead);
    EXPECT_TRUE(WaitFor([this] { return MouseItemShown(); }, 1000));
}

TEST_F(MainWndTest, CloseButtonHidesToTheTrayAndTheTrayBringsItBack) {
    // The tray override is set before the window opens. Each tray test ends by setting it back to
    // -1.
    CTrayIcon::SetTrayAvailableForTest(1);
    OpenWindow();
    ASSERT_TRUE(WaitFor([this] { return WindowVisible(); }));
    UiTestDriver driver(Pm());
    ASSERT_TRUE(driver.Click(QStringLiteral("closebtn")));
    UiTestDriver::ProcessEvents();
    EXPECT_FALSE(WindowVisible());
    EXPECT_TRUE(window->IsWindow());
    // Hiding to the tray keeps the window and its device scanner alive.
    EXPECT_TRUE(window->Scanner()->isRunning());

    // Sending the tray message with WM_LBUTTONUP does what a click released on the tray icon does.
    window->SendMessage(CMainWnd::kTrayMessage, CMainWnd::kTrayIconId, WM_LBUTTONUP);
    EXPECT_TRUE(WindowVisible());
    CTrayIcon::SetTrayAvailableForTest(-1);
    EXPECT_EQ(window->GetHWND()->size(),
              QSize(CMainWnd::kLayoutWidth, CMainWnd::kLayoutHeight) * window->WindowDpi() / 96);
}

TEST_F(MainWndTest, TheWindowManagersCloseActsLikeTheCloseButton) {
    // Alt+F4 or the title bar's close: with a tray the window hides, without one it
    // is minimised; the program goes on either way.
    for (const int tray : {1, 0}) {
        // Each pass opens a new window. The window is then destroyed and the pointer reset, so the
        // next pass does not reuse the first one's window.
        CTrayIcon::SetTrayAvailableForTest(tray);
        OpenWindow();
        ASSERT_TRUE(WaitFor([this] { return WindowVisible(); }));
        window->GetHWND()->close();
        UiTestDriver::ProcessEvents();
        EXPECT_TRUE(window->IsWindow()) << tray;
        EXPECT_TRUE(window->Scanner()->isRunning()) << tray;
        if (tray)
            EXPECT_FALSE(WindowVisible());
        else
            EXPECT_TRUE(WaitFor([this] { return window->GetHWND()->isMinimized(); }, 2000));
        window->DestroyWindow();
        window.reset();
    }
    CTrayIcon::SetTrayAvailableForTest(-1);
}

// Minimised, the window shows nothing: the lighting preview rests as in the tray, and
// comes back with the window.
TEST_F(MainWndTest, CloseButtonMinimisesWhenTheDesktopHasNoTray) {
    CTrayIcon::SetTrayAvailableForTest(0);
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return WindowVisible() && MouseItemShown(); }));
    DevicePage* mouse = MouseDevicePage();
    ASSERT_NE(mouse, nullptr);
    // The preview has to be showing before the close; otherwise the check that it rests after the
    // minimise would prove nothing.
    ASSERT_TRUE(WaitFor([mouse] { return mouse->Engine().PictureShown(); }, 3000));
    UiTestDriver driver(Pm());
    ASSERT_TRUE(driver.Click(QStringLiteral("closebtn")));
    UiTestDriver::ProcessEvents();
    EXPECT_TRUE(WaitFor([this] { return window->GetHWND()->isMinimized(); }, 5000));
    EXPECT_TRUE(window->IsWindow());
    EXPECT_TRUE(WaitFor([mouse] { return !mouse->Engine().PictureShown(); }, 3000));
    // Restored, the preview goes on at once, not at the resting frames' slow look.
    QTest::qWait(300);
    window->GetHWND()->showNormal();
    EXPECT_TRUE(WaitFor([mouse] { return mouse->Engine().PictureShown(); }, 1000));
    CTrayIcon::SetTrayAvailableForTest(-1);
}

TEST_F(MainWndTest, ExitFromTheMenuJoinsEveryWorkerWithTheMouseAttachedAndSilent) {
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    MousePage* mouse = AsMouse(MouseDevicePage());
    ASSERT_TRUE(WaitFor([mouse] { return mouse->Protocol().HasKeyTable(); }, 3000));
    // A mouse that stops answering must not hold the shutdown up.
    ASSERT_EQ(Sim("fault mouse noreply 1 100000"), "ok");
    tivrel::DeviceScanner* scanner = window->Scanner();
    ASSERT_TRUE(scanner->isRunning());

    MenuCmd cmd;
    cmd.szName = QStringLiteral("exit");
    QElapsedTimer timer;
    timer.start();
    // SendMessage returns only after the command is handled, so the MenuCmd on the stack stays
    // valid for the whole call.
    window->SendMessage(WM_MENUCLICK, reinterpret_cast<WPARAM>(&cmd), 0);
    // The window must be gone within 2500 ms even though the mouse stops replying, and the scanner
    // pointer must be cleared.
    EXPECT_TRUE(WaitFor([this] { return !window->IsWindow(); }, 3000));
    EXPECT_LT(timer.elapsed(), 2500);
    EXPECT_EQ(window->Scanner(), nullptr);
}

TEST_F(MainWndTest, SuspendIgnoresArrivalsAndResumeRestoresTheLightingControl) {
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return MouseItemShown(); }, 2000));
    DevicePage* page = MouseDevicePage();
    // Suspend closes the message gate and takes the lighting control away from the host. Resume
    // has to restore both.
    window->SendMessage(CMainWnd::WM_POWERBROADCAST, CMainWnd::PBT_APMSUSPEND, 0);
    EXPECT_FALSE(window->MessageGate().isOpen());
    EXPECT_FALSE(page->HostLightingControl());

    // A removal while asleep changes nothing.
    window->SendMessage(tivrel::kMsgDeviceRemoval, 4, 0);
    EXPECT_TRUE(MouseItemShown());
    EXPECT_TRUE(page->Channel().IsOpen());

    window->SendMessage(CMainWnd::WM_POWERBROADCAST, CMainWnd::PBT_APMRESUMEAUTOMATIC, 0);
    EXPECT_TRUE(window->MessageGate().isOpen());
    EXPECT_TRUE(page->HostLightingControl());
}

TEST_F(MainWndTest, DeviceSettingsButtonsStartTheDesktopsOwnSettings) {
    // A stand-in for the desktop's settings program records what it was asked for.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("asked"));
    // A script named like the desktop's settings program appends its first argument to the record
    // file. PATH is replaced by its folder and the desktop is set to GNOME, and both are restored
    // at the end.
    QFile script(bin.filePath(QStringLiteral("gnome-control-center")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("PATH", bin.path().toLocal8Bit());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");

    OpenWindow();
    ASSERT_TRUE(WaitFor([this] { return WindowVisible(); }));
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    CControlUI button;
    for (const char* name : {"windowdeviceset_0", "windowdeviceset_1"}) {
        button.SetName(QString::fromLatin1(name));
        msg.pSender = &button;
        window->Notify(msg);
        // The digit follows the 16-character prefix "windowdeviceset_", so name[16] is '0' or '1'.
        // Since the script appends, the record holds 1 line after the first button and 2 after the
        // second.
        const int lines = name[16] == '0' ? 1 : 2;
        EXPECT_TRUE(WaitFor([&] {
            QFile f(record);
            return f.open(QIODevice::ReadOnly) && f.readAll().count('\n') == lines;
        }));
    }
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Button 0 asks for the keyboard settings and button 1 for the mouse settings, in that order.
    EXPECT_EQ(f.readAll(), QByteArray("keyboard\nmouse\n"));
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
}

TEST(MainWndDpi, ScreenSizeGivesTheWindowDpi) {
    struct Case {
        QSize screen;
        int dpi;
    };
    // 144 is expected only when the width is above 1500 and the height above 960. The cases one
    // pixel past only one of the limits stay at 96.
    const Case cases[] = {
        {{1500, 960}, 96}, {{1501, 961}, 144},  {{1501, 960}, 96},
        {{1500, 961}, 96}, {{1920, 1080}, 144}, {{1366, 768}, 96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainWnd::DpiForScreen(c.screen), c.dpi)
            << c.screen.width() << "x" << c.screen.height();
}

TEST_F(MainWndTest, LayoutFollowsTheScreen) {
    OpenWindow();
    // Scaling the 1000x640 layout by 144/96 gives 1500x960. At 96 DPI the layout's own size is
    // used.
    for (const auto& [screen, size] : {std::pair{QSize(1500, 960), QSize(1000, 640)},
                                       std::pair{QSize(1501, 961), QSize(1500, 960)}}) {
        window->SetScreenSizeOverride(screen);
        window->RedoLayout();
        EXPECT_EQ(window->GetHWND()->size(), size);
    }
    // A new layout (a screen change, the start's own) leaves a minimised window
    // minimised, not hidden: without a tray it could not be brought back.
    ASSERT_TRUE(WaitFor([this] { return WindowVisible(); }));
    // The window is minimised through the system command, the same way as by the title bar, before
    // the layout is redone.
    window->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitFor([this] { return window->GetHWND()->isMinimized(); }));
    window->RedoLayout();
    EXPECT_TRUE(window->GetHWND()->isVisible());
    EXPECT_TRUE(window->GetHWND()->isMinimized());
}

TEST(MainWndRouting, NamesSplitIntoPrefixAndIndex) {
    struct Case {
        const char* name;
        bool split;
        const char* prefix;
        int index;
    };
    // The prefix runs up to and including the last underscore. A tail that is not a number, or an
    // empty tail, gives index 0, and a name without an underscore does not split.
    const Case cases[] = {
        {"key_14", true, "key_", 14},
        {"key_", true, "key_", 0},
        {"key_abc", true, "key_", 0},
        {"DPI_color_option_3", true, "DPI_color_option_", 3},
        {"device_select_prev", true, "device_select_", 0},
        {"closebtn", false, "", 0},
    };
    for (const Case& c : cases) {
        QString prefix;
        int index = -1;
        EXPECT_EQ(SplitControlName(QString::fromLatin1(c.name), &prefix, &index), c.split)
            << c.name;
        if (c.split) {
            EXPECT_EQ(prefix, QLatin1String(c.prefix)) << c.name;
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
    int index = -1;
    // The index in the route's name comes back through the pointer, here 1 from
    // "windowdeviceset_1".
    ASSERT_NE(FindNotifyRoute(QStringLiteral("click"), QStringLiteral("windowdeviceset_1"), &index),
              nullptr);
    EXPECT_EQ(index, 1);
    // Exact names ignore case unless the row says otherwise.
    EXPECT_NE(FindNotifyRoute(QStringLiteral("click"), QStringLiteral("CloseBtn"), &index),
              nullptr);
    // This row keeps its case, so the mixed-case spelling finds no route even though the
    // lower-case name is routed.
    EXPECT_EQ(
        FindNotifyRoute(QStringLiteral("click"), QStringLiteral("Device_Select_Prev"), &index),
        nullptr);
    // A route also depends on the notification type, so a known name with another type finds
    // nothing.
    EXPECT_EQ(FindNotifyRoute(QStringLiteral("selectchanged"), QStringLiteral("closebtn"), &index),
              nullptr);
}

TEST(MainWndRouting, WindowMessagesAndTheirGate) {
    // The peer messages are registered first so the installer report message has its number before
    // the table is searched.
    tivrel::RegisterPeerMessages();
    struct Case {
        UINT message;
        bool gated;
    };
    const Case cases[] = {
        {WM_ACTIVATE, false},
        {WM_MOUSEHOVER, false},
        {WM_MOUSELEAVE, false},
        {WM_DPICHANGED, false},
        {tivrel::g_uMsgInstallerReport, false},
        {126 /* WM_DISPLAYCHANGE */, true},
        {tivrel::kMsgDeviceArrival, true},
    };
    for (const Case& c : cases) {
        const MessageRoute* route = FindMessageRoute(c.message);
        ASSERT_NE(route, nullptr) << c.message;
        EXPECT_EQ(route->gated, c.gated) << c.message;
    }
}

TEST(MainWndRouting, ThePagesControlsFollowTheirFamilysRows) {
    RegisterProgramControls();
    const DeviceFamily* mouse = FindDeviceFamily(DEVICE_KIND_MOUSE_RECEIVER);
    ASSERT_NE(mouse, nullptr);
    struct Case {
        const char* type;
        const char* name;
        bool routed;
        int index;
    };
    // Page routes also depend on the type. The slider is routed for valuechanged but not for
    // click, and a name with no trailing number gets index 0.
    const Case cases[] = {
        {"valuechanged", "DPI_slider_2", true, 2},        {"return", "DPI_edit_4", true, 4},
        {"killfocus", "kavro_DPI_edit_1", true, 1},       {"click", "DPI_slider_2", false, 0},
        {"selectchanged", "Scrolls_Page_Check", true, 0},
    };
    for (const Case& c : cases) {
        int index = -1;
        const PageRoute* route =
            FindPageRoute(*mouse, QString::fromLatin1(c.type), QString::fromLatin1(c.name), &index);
        EXPECT_EQ(route != nullptr, c.routed) << c.name;
        if (route) {
            EXPECT_EQ(index, c.index) << c.name;
        }
    }
    // Generic rows never name a family's controls.
    EXPECT_EQ(
        FindNotifyRoute(QStringLiteral("valuechanged"), QStringLiteral("DPI_slider_2"), nullptr),
        nullptr);
}

// A language list of sixteen entries, all with the English texts.
class MainWndLanguageTest : public MainWndFixture {
protected:
    // The trailing slash lets callers add a file name directly to the folder path.
    QString DefaultDataFolderForTest() const override { return defaults.path() + QLatin1Char('/'); }
    void SetUp() override {
        ASSERT_TRUE(defaults.isValid());
        // Only these two files are copied from the source tree. The language list is written next
        // to them, with IDs 1000 to 1015 named L0 to L15.
        for (const char* file : {"mouse.Json", "default_light.json"})
            QFile::copy(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/") + QLatin1String(file),
                        defaults.path() + QLatin1Char('/') + QLatin1String(file));
        QFile list(defaults.path() + QStringLiteral("/Language.config"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        QByteArray json = "{\"Language\":[";
        for (int i = 0; i < 16; ++i) {
            json += (i ? "," : "") +
                    QStringLiteral("{\"Language_ID\":%1,\"Language_file\":\"lan_en.xml\","
                                   "\"Language_name\":\"L%2\",\"Language_text\":\"t\"}")
                        .arg(1000 + i)
                        .arg(i)
                        .toUtf8();
        }
        json += "]}";
        list.write(json);
        list.close();
        // The base SetUp runs last, after the default files are in place.
        MainWndFixture::SetUp();
    }
    QTemporaryDir defaults;
};

TEST_F(MainWndLanguageTest, FontsAreRebuiltOnlyForTheLanguagesThatNeedThem) {
    OpenWindow();
    LanguageController& language = window->Language();
    ASSERT_EQ(language.Index(), 0); // nothing stored yet
    const int start = language.FontRebuildCount();
    struct Step {
        int to;
        bool rebuilds;
    };
    // Each step marked true adds one rebuild to the expected count. The move from 1 to 3 is the
    // only step expected to add none.
    const Step steps[] = {{1, true}, {3, false}, {0, true}, {2, true},
                          {3, true}, {15, true}, {4, true}};
    int expected = start;
    for (const Step& s : steps) {
        window->SendMessage(tivrel::kMsgLanguageChange, static_cast<WPARAM>(s.to), 0);
        expected += s.rebuilds ? 1 : 0;
        EXPECT_EQ(language.Index(), s.to);
        EXPECT_EQ(language.FontRebuildCount(), expected) << "to " << s.to;
    }
    // The language in use again changes nothing.
    window->SendMessage(tivrel::kMsgLanguageChange, 4, 0);
    EXPECT_EQ(language.FontRebuildCount(), expected);
    // The choice is kept as the language's ID.
    EXPECT_EQ(language.StoredIndex(), 4);
    // The stored index 4 is written to the settings as 1004, the ID the list gives to entry 4.
    EXPECT_EQ(
        QSettings(QStringLiteral("tivrel"), QStringLiteral("tivrel")).value("LANGUAGE").toInt(),
        1004);
}

// A save that fails anywhere (here: a folder that is not there) shows in the status
// line; nothing else changes.
TEST_F(MainWndTest, AFailedSaveShowsInTheStatusLine) {
    OpenWindow();
    ASSERT_TRUE(WaitFor([this] { return WindowVisible(); }));
    CControlUI* status = Find("status_label");
    ASSERT_NE(status, nullptr);
    // The failing write is made outside the window, yet its failure still reaches the window's
    // status line as the status_save_failed text.
    EXPECT_FALSE(WriteFileAtomically(QDir::tempPath() + QStringLiteral("/no/such/folder/x.ini"),
                                     QByteArray("x")));
    const QString told =
        CResourceManager::GetInstance()->GetText(QStringLiteral("status_save_failed"));
    EXPECT_TRUE(WaitFor([status, told] { return status->GetText() == told; }))
        << status->GetText().toStdString();
}

} // namespace
} // namespace mainwndtest
