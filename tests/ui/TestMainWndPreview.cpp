// The mouse page's animated picture in the real window: it follows the effect while
// it can be seen, and neither paints nor keeps its frame timer while the window is in
// the tray.

#include "MainWndFixture.h"

#include "mouse/MousePage.h"
#include "uikit/CTrayIcon.h"

namespace mainwndtest {
namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class PreviewWndTest : public MainWndFixture {
protected:
    bool FrameTimerRuns() { return Pm()->HasTimer(MouseItem(), CDeviceOptionUI::kTimerLightFrame); }
    // Every spot shows its light's record (the effect's colours, as drawn).
    bool SpotsShowTheRecords(MousePage* mouse) {
        for (int n = 0; n < mouse->PreviewSpotCount(); ++n) {
            CDeviceKeyButtonUI* spot = mouse->PreviewSpot(n);
            if (spot && spot->IsVisible() &&
                spot->GetLightAlpha() != mouse->Engine().GetKeyColour(n).brightness)
                return false;
        }
        return true;
    }
};

TEST_F(PreviewWndTest, InTheTrayThePictureNeitherPaintsNorKeepsItsTimer) {
    CTrayIcon::SetTrayAvailableForTest(1);
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return WindowVisible() && MouseItemShown(); }));
    auto* mouse = qobject_cast<MousePage*>(MouseDevicePage());
    ASSERT_NE(mouse, nullptr);
    ASSERT_TRUE(WaitFor([mouse] { return mouse->Engine().PictureShown(); }, 3000));
    // The wave changes every light on every frame.
    LightParams wave = mouse->Engine().GetLightParams();
    wave.mode = 0;
    wave.speed = 4;
    mouse->Engine().SetLightParams(wave);
    ASSERT_GT(mouse->PreviewSpotCount(), 0);
    QWidget* picture = mouse->PreviewSpot(0)->parentWidget();
    ASSERT_NE(picture, nullptr);
    PaintCounter counter;
    picture->installEventFilter(&counter);

    EXPECT_TRUE(WaitFor([&counter] { return counter.paints >= 5; }, 3000));
    EXPECT_TRUE(FrameTimerRuns());
    // Between two frames the spots show what the effect drew.
    EXPECT_TRUE(SpotsShowTheRecords(mouse));

    UiTestDriver driver(Pm());
    ASSERT_TRUE(driver.Click(QStringLiteral("closebtn")));
    UiTestDriver::ProcessEvents();
    ASSERT_FALSE(WindowVisible());
    // The frame timer's next tick finds nobody looking and does not come again.
    ASSERT_TRUE(WaitFor([this] { return !FrameTimerRuns(); }, 1000));
    EXPECT_TRUE(MouseItem()->FramesResting());
    counter.paints = 0;
    QTest::qWait(600);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_FALSE(FrameTimerRuns());
    EXPECT_FALSE(mouse->Engine().PictureShown());

    window->SendMessage(CMainWnd::kTrayMessage, CMainWnd::kTrayIconId, WM_LBUTTONUP);
    ASSERT_TRUE(WindowVisible());
    EXPECT_TRUE(WaitFor([&counter] { return counter.paints >= 3; }, 3000));
    EXPECT_TRUE(FrameTimerRuns());
    EXPECT_TRUE(mouse->Engine().PictureShown());
    picture->removeEventFilter(&counter);
    CTrayIcon::SetTrayAvailableForTest(-1);
}

// The picture sits on the lighting tab: on another tab of the page its frames rest as
// in the tray, and choosing the lighting tab again starts them.
TEST_F(PreviewWndTest, OnATabWithoutThePictureTheFramesRest) {
    OpenWindow();
    ASSERT_EQ(Sim("plug mouse cable"), "ok");
    ASSERT_TRUE(WaitFor([this] { return WindowVisible() && MouseItemShown(); }));
    auto* mouse = qobject_cast<MousePage*>(MouseDevicePage());
    ASSERT_NE(mouse, nullptr);
    UiTestDriver driver(Pm());
    ASSERT_TRUE(driver.Select(QStringLiteral("deng_Op_tab")));
    ASSERT_TRUE(WaitFor([mouse] { return mouse->Engine().PictureShown(); }, 3000));
    LightParams wave = mouse->Engine().GetLightParams();
    wave.mode = 0;
    mouse->Engine().SetLightParams(wave);
    ASSERT_TRUE(WaitFor([this] { return FrameTimerRuns(); }, 1000));

    ASSERT_TRUE(driver.Select(QStringLiteral("system_Op_tab")));
    ASSERT_TRUE(WaitFor([this] { return !FrameTimerRuns(); }, 1000));
    EXPECT_TRUE(MouseItem()->FramesResting());
    EXPECT_FALSE(mouse->Engine().PictureShown());

    ASSERT_TRUE(driver.Select(QStringLiteral("deng_Op_tab")));
    EXPECT_TRUE(WaitFor([this] { return FrameTimerRuns(); }, 1000));
    EXPECT_TRUE(WaitFor([mouse] { return mouse->Engine().PictureShown(); }, 1000));
}

} // namespace
} // namespace mainwndtest
