// Window services: timers, messages across threads, modal results, menus,
// language switching and DPI.

#include "UiKitTestSkin.h"

#include "uikit/CButtonUI.h"
#include "uikit/CComboUI.h"
#include "uikit/CMenuWnd.h"
#include "uikit/CTrayIcon.h"

#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace uikit_test;

namespace {

// Runs the event loop until done() or about five seconds have passed.
bool WaitFor(const std::function<bool()>& done) {
    // Events are polled in slices of up to 20 ms. done() is checked once more at the end, so a
    // condition met during the last slice still counts.
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Counts the timer notifications from "btn" carrying the given id; each match adds 1.
int CountTimers(const RecordingWindow& wnd, WPARAM id) {
    int n = 0;
    for (const Seen& s : wnd.seen)
        n += (s.type == QLatin1String("timer") && s.sender == QLatin1String("btn") &&
              s.wParam == id);
    return n;
}

class UiKitWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A size of 0 by 0 is passed, so the window takes the layout's size (480 by 360, as
        // checked below).
        wnd.Create(nullptr, QStringLiteral("test"), UI_WNDSTYLE_FRAME | WS_VISIBLE, 0, 0, 0, 0, 0);
        ASSERT_TRUE(wnd.IsWindow());
        UiTestDriver::ProcessEvents();
    }
    void TearDown() override {
        // Some tests destroy the window themselves.
        if (wnd.IsWindow())
            wnd.DestroyWindow();
        UiTestDriver::ProcessEvents();
    }
    CControlUI* Btn() { return wnd.Manager().FindControl(QStringLiteral("btn")); }

    TestSkin skin;
    RecordingWindow wnd;
};

TEST_F(UiKitWindow, WindowInitAndSizeAreReported) {
    EXPECT_TRUE(wnd.Saw(QStringLiteral("windowinit"), QStringLiteral("root")));
    EXPECT_EQ(wnd.GetHWND()->size(), QSize(480, 360)); // the layout's size
    wnd.seen.clear();
    wnd.ResizeClient(500, 380);
    UiTestDriver::ProcessEvents();
    EXPECT_TRUE(wnd.Saw(QStringLiteral("windowsize"), QStringLiteral("root")));
    EXPECT_EQ(wnd.Manager().GetRoot()->size(), QSize(500, 380));
}

TEST_F(UiKitWindow, ControlTimersFireUntilKilled) {
    CPaintManagerUI& pm = wnd.Manager();
    // Timer 7 fires every 10 ms. Two firings prove it repeats, a second kill fails, and a 60 ms
    // pause must add no more firings.
    ASSERT_TRUE(pm.SetTimer(Btn(), 7, 10));
    ASSERT_TRUE(WaitFor([&] { return CountTimers(wnd, 7) >= 2; }));
    ASSERT_TRUE(pm.KillTimer(Btn(), 7));
    EXPECT_FALSE(pm.HasTimer(Btn(), 7));
    EXPECT_FALSE(pm.KillTimer(Btn(), 7));
    const int fired = CountTimers(wnd, 7);
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(60);
    WaitFor([&] { return !pause.isActive(); });
    EXPECT_EQ(CountTimers(wnd, 7), fired);
}

TEST_F(UiKitWindow, TimerMayBeKilledFromItsOwnNotification) {
    CPaintManagerUI& pm = wnd.Manager();
    struct Killer : INotifyUI {
        CPaintManagerUI* pm = nullptr;
        int hits = 0;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType == QLatin1String("timer")) {
                ++hits;
                // The timer is killed from inside its own notification, using its sender and id.
                // hits staying at 1 through the 50 ms pause shows the kill took effect.
                pm->KillTimer(msg.pSender, static_cast<UINT>(msg.wParam));
            }
        }
    } killer;
    killer.pm = &pm;
    pm.AddNotifier(&killer);
    pm.SetTimer(Btn(), 3, 5);
    ASSERT_TRUE(WaitFor([&] { return killer.hits > 0; }));
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(50);
    WaitFor([&] { return !pause.isActive(); });
    EXPECT_EQ(killer.hits, 1);
    pm.RemoveNotifier(&killer);
}

TEST_F(UiKitWindow, WindowTimersArriveAsWmTimer) {
    // A window timer is not tied to a control, and its id is recorded in windowTimers.
    ASSERT_TRUE(wnd.SetTimer(1011, 10));
    ASSERT_TRUE(WaitFor([&] { return !wnd.windowTimers.empty(); }));
    EXPECT_EQ(wnd.windowTimers.front(), 1011u);
    EXPECT_TRUE(wnd.KillTimer(1011));
    EXPECT_FALSE(wnd.KillTimer(1011));
}

TEST_F(UiKitWindow, SendMessageFromWorkerRunsOnUiThread) {
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> finished{false};
    // SendMessage from the worker blocks until the UI thread handles it. WaitFor pumps the UI
    // thread's events so that can happen, and the handler is expected to return 42 and record the
    // thread and the parameters.
    std::thread worker([&] {
        result = wnd.SendMessage(0x500, 3, 4);
        finished = true;
    });
    ASSERT_TRUE(WaitFor([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_TRUE(wnd.handledOnUiThread);
    EXPECT_EQ(wnd.lastParams, (std::pair<WPARAM, LPARAM>{3, 4}));
    // On the UI thread the call is direct.
    wnd.handledOnUiThread = false;
    EXPECT_EQ(wnd.SendMessage(0x500, 5, 6), 42);
    EXPECT_TRUE(wnd.handledOnUiThread);
}

TEST_F(UiKitWindow, BlockedSenderIsReleasedWhenWindowGoes) {
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        result = wnd.SendMessage(0x500, 0, 0);
        finished = true;
    });
    // The UI thread does not pump: it destroys the window instead.
    while (!finished && QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wnd.DestroyWindow();
        break;
    }
    worker.join();
    // The worker must return either way: 0 if the destruction released it, or 42 if the message
    // was handled first.
    EXPECT_TRUE(result == 0 || result == 42);
    // Once the window is gone, posting fails and sending returns 0.
    EXPECT_FALSE(wnd.PostMessage(0x500));
    EXPECT_EQ(wnd.SendMessage(0x500), 0);
}

TEST_F(UiKitWindow, PostMessageQueues) {
    ASSERT_TRUE(wnd.PostMessage(0x500, 9, 10));
    // PostMessage returns before the message is handled, so lastParams is still unset until events
    // are processed.
    EXPECT_EQ(wnd.lastParams.first, 0u);
    UiTestDriver::ProcessEvents();
    EXPECT_EQ(wnd.lastParams, (std::pair<WPARAM, LPARAM>{9, 10}));
}

TEST(UiKitModal, ShowModalReturnsCloseResult) {
    TestSkin skin;
    const struct {
        const char* what;
        UINT expected;
        std::function<void(RecordingWindow&)> finish;
    } cases[] = {
        {"Close(IDOK)", IDOK, [](RecordingWindow& w) { w.Close(IDOK); }},
        {"Close(7)", 7, [](RecordingWindow& w) { w.Close(7); }},
        {"window close", 0, [](RecordingWindow& w) { w.GetHWND()->close(); }},
    };
    for (const auto& c : cases) {
        RecordingWindow wnd;
        wnd.Create(nullptr, QStringLiteral("modal"), UI_WNDSTYLE_DIALOG, WS_EX_TOOLWINDOW);
        wnd.CenterWindow();
        // ShowModal runs until the window closes. The timer ends it after 10 ms, and a plain close
        // gives 0.
        QTimer::singleShot(10, [&] { c.finish(wnd); });
        EXPECT_EQ(wnd.ShowModal(), c.expected) << c.what;
        EXPECT_FALSE(wnd.IsWindow()) << c.what;
    }
}

TEST_F(UiKitWindow, MenuItemReachesOwnerAs1145) {
    ASSERT_EQ(WM_MENUCLICK, 1145u);
    // QPointer becomes null when the menu deletes itself after a choice, which the wait below
    // relies on.
    QPointer<CMenuWnd> menu =
        CMenuWnd::CreateMenu(QStringLiteral("XML_MENU"), QCursor::pos(), &wnd.Manager());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->FindItem(QStringLiteral("exit"))->text(), QStringLiteral("Exit"));
    EXPECT_FALSE(UiTestDriver::ChooseMenuItem(menu, QStringLiteral("no_such_item")));
    ASSERT_TRUE(UiTestDriver::ChooseMenuItem(menu, QStringLiteral("exit")));
    EXPECT_TRUE(WaitFor([&] { return !wnd.menuItems.empty() && menu.isNull(); }));
    ASSERT_EQ(wnd.menuItems.size(), 1u);
    EXPECT_EQ(wnd.menuItems[0], QStringLiteral("exit"));

    QPointer<CMenuWnd> again =
        CMenuWnd::CreateMenu(QStringLiteral("XML_MENU"), QPoint(0, 0), &wnd.Manager());
    ASSERT_TRUE(UiTestDriver::ChooseMenuItem(again, QStringLiteral("deep_item")));
    EXPECT_TRUE(WaitFor([&] { return wnd.menuItems.size() == 2; }));
    EXPECT_EQ(wnd.menuItems.back(), QStringLiteral("deep_item"));
    // An unknown menu resource gives nullptr.
    EXPECT_EQ(CMenuWnd::CreateMenu(QStringLiteral("XML/none.xml"), QPoint(), &wnd.Manager()),
              nullptr);
}

TEST_F(UiKitWindow, SwitchingLanguageRetranslatesOpenWindows) {
    CResourceManager* res = CResourceManager::GetInstance();
    auto* combo = wnd.Manager().FindControlAs<CComboUI>(QStringLiteral("combo"));
    combo->SelectItem(0);
    EXPECT_EQ(Btn()->GetText(), QStringLiteral("Hello"));
    EXPECT_EQ(res->GetText(QStringLiteral("extra_key")), QStringLiteral("Extra")); // companion file
    RecordingWindow second;
    second.Create(nullptr, QStringLiteral("second"), UI_WNDSTYLE_FRAME, 0, 0, 0, 300, 300);

    // Loading a language retranslates every open window, including the second one and both the
    // combo's own text and its QComboBox item.
    ASSERT_TRUE(res->LoadLanguage(QStringLiteral("lan_cn.xml")));
    EXPECT_EQ(Btn()->GetText(), QStringLiteral("你好"));
    EXPECT_EQ(second.Manager().FindControl(QStringLiteral("btn"))->GetText(),
              QStringLiteral("你好"));
    EXPECT_EQ(combo->GetText(), QStringLiteral("一"));
    EXPECT_EQ(combo->GetComboBox()->itemText(0), QStringLiteral("一"));
    // "extra_key" came from an en companion file. cn has no such key, so GetText falls back to
    // returning the key itself.
    EXPECT_EQ(res->GetText(QStringLiteral("extra_key")), QStringLiteral("extra_key"));
    // A missing language keeps the texts in force.
    EXPECT_FALSE(res->LoadLanguage(QStringLiteral("lan_xx.xml")));
    EXPECT_EQ(Btn()->GetText(), QStringLiteral("你好"));
    second.DestroyWindow();
}

TEST_F(UiKitWindow, QueryInterfaceSuppliesMissingTexts) {
    struct Query : IQueryControlText {
        QString QueryControlText(const QString& key, const QString&) override {
            return key == QLatin1String("only_here") ? QStringLiteral("from query") : QString();
        }
    } query;
    CResourceManager* res = CResourceManager::GetInstance();
    // The query supplies "only_here", which the language lacks. It is reset to nullptr afterwards
    // so later tests do not use it.
    res->SetTextQueryInterface(&query);
    EXPECT_EQ(res->GetText(QStringLiteral("only_here")), QStringLiteral("from query"));
    EXPECT_EQ(res->GetText(QStringLiteral("button_text")), QStringLiteral("Hello"));
    res->SetTextQueryInterface(nullptr);
}

TEST_F(UiKitWindow, DpiScalesLayoutAndRefusesOddValues) {
    CPaintManagerUI& pm = wnd.Manager();
    EXPECT_EQ(Btn()->width(), 80);
    // 100 is not a supported DPI, so the value stays at 96.
    EXPECT_FALSE(pm.SetDPI(100));
    EXPECT_EQ(pm.GetDPI(), 96);
    // 144 is 1.5 times 96, so 100 scales to 150, the window grows from 480 by 360 to 720 by 540,
    // and the 80 px button becomes 120 px once events are processed.
    ASSERT_TRUE(pm.SetDPI(144));
    EXPECT_EQ(pm.GetDPIObj()->Scale(100), 150);
    EXPECT_EQ(wnd.GetHWND()->size(), QSize(720, 540));
    UiTestDriver::ProcessEvents();
    EXPECT_EQ(Btn()->width(), 120);
    for (int dpi : {48, 72, 96, 120, 144, 168, 192})
        EXPECT_TRUE(CDPI::IsSupportedDPI(dpi)) << dpi;
    for (int dpi : {0, 95, 100, 240})
        EXPECT_FALSE(CDPI::IsSupportedDPI(dpi)) << dpi;
}

TEST_F(UiKitWindow, TrayIconReportsClicksAsCallbackMessage) {
    CTrayIcon tray;
    // 0x500 is the callback message and 107 is the id sent as its wParam.
    tray.CreateTrayIcon(&wnd, QIcon(), QStringLiteral("Dorezed A-20D Ivida"), 0x500, 107);
    EXPECT_EQ(tray.GetTooltipText(), QStringLiteral("Dorezed A-20D Ivida"));
    // Emitting activated stands in for a user click. Trigger arrives as WM_LBUTTONUP and Context
    // as WM_RBUTTONUP in lParam.
    emit tray.GetSystemTrayIcon()->activated(QSystemTrayIcon::Trigger);
    UiTestDriver::ProcessEvents();
    EXPECT_EQ(wnd.lastParams, (std::pair<WPARAM, LPARAM>{107, WM_LBUTTONUP}));
    emit tray.GetSystemTrayIcon()->activated(QSystemTrayIcon::Context);
    UiTestDriver::ProcessEvents();
    EXPECT_EQ(wnd.lastParams.second, static_cast<LPARAM>(WM_RBUTTONUP));
    tray.DeleteTrayIcon();
    EXPECT_FALSE(tray.IsCreated());
}

} // namespace
