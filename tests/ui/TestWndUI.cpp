#include "support/CustomControlTestHost.h"

#include "ui/CWndUI.h"
#include "uikit/CHorizontalLayoutUI.h"

#include <gtest/gtest.h>

namespace {

// A row of a 50-wide spacer and the host, so the host sits at x = 50.
class WndTest : public ::testing::Test {
protected:
    void SetUp() override {
        row = new CHorizontalLayoutUI();
        spacer = new CControlUI();
        spacer->SetFixedWidth(50);
        wnd = new CWndUI();
        wnd->SetFixedWidth(80);
        wnd->SetFixedHeight(60);
        row->Add(spacer);
        row->Add(wnd);
        host.Attach(row);
    }

    CustomControlTestHost host{QSize(200, 100)};
    CHorizontalLayoutUI* row = nullptr;
    CControlUI* spacer = nullptr;
    CWndUI* wnd = nullptr;
};

TEST_F(WndTest, ChildWindowFollowsTheControl) {
    EXPECT_EQ(wnd->GetClass(), QStringLiteral("Wnd"));
    QWidget hosted(&host.window);
    ASSERT_TRUE(wnd->Attach(&hosted));
    EXPECT_EQ(hosted.geometry(), QRect(50, 0, 80, 60));
    EXPECT_TRUE(hosted.isVisible());

    spacer->SetFixedWidth(20);
    QApplication::processEvents();
    EXPECT_EQ(hosted.geometry(), QRect(20, 0, 80, 60));

    wnd->SetFixedHeight(30);
    QApplication::processEvents();
    EXPECT_EQ(hosted.geometry(), QRect(20, 0, 80, 30));
}

TEST_F(WndTest, HiddenControlHidesTheWindow) {
    QWidget hosted(&host.window);
    wnd->Attach(&hosted);
    wnd->SetVisible(false);
    EXPECT_FALSE(hosted.isVisible());
    wnd->SetVisible(true);
    EXPECT_TRUE(hosted.isVisible());

    // Hiding an ancestor hides the control and so the window.
    row->SetVisible(false);
    EXPECT_FALSE(hosted.isVisible());
}

TEST_F(WndTest, TopLevelWindowIsPlacedOnTheScreen) {
    QWidget floating;
    wnd->Attach(&floating);
    EXPECT_EQ(floating.geometry().topLeft(), wnd->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(floating.size(), QSize(80, 60));
    host.window.move(host.window.pos() + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(floating.geometry().topLeft(), wnd->mapToGlobal(QPoint(0, 0)));
    wnd->Detach();
}

TEST_F(WndTest, DetachedOrDeletedWindowIsLeftAlone) {
    auto* hosted = new QWidget(&host.window);
    wnd->Attach(hosted);
    EXPECT_EQ(wnd->Detach(), hosted);
    spacer->SetFixedWidth(10);
    QApplication::processEvents();
    EXPECT_EQ(hosted->geometry().topLeft(), QPoint(50, 0));

    wnd->Attach(hosted);
    delete hosted;
    EXPECT_EQ(wnd->GetHostedWindow(), nullptr);
    spacer->SetFixedWidth(30);
    QApplication::processEvents();
    EXPECT_FALSE(wnd->Attach(row)) << "an ancestor cannot be hosted";
}

} // namespace
