#include "support/CustomControlTestHost.h"

#include "ui/CChartViewUI.h"

#include <gtest/gtest.h>

namespace {

class ChartViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart = new CChartViewUI();
        host.Attach(chart);
    }

    QImage Render() { return CustomControlTestHost::Render(chart); }

    CustomControlTestHost host{QSize(150, 100)};
    CChartViewUI* chart = nullptr;
};

TEST_F(ChartViewTest, AttributesSetViewImagesAndFlags) {
    EXPECT_EQ(chart->GetClass(), QStringLiteral("Control"));
    EXPECT_EQ(chart->GetView(), CChartViewUI::PieView);
    EXPECT_TRUE(chart->IsShowText());
    EXPECT_EQ(chart->GetFont(), -1);

    chart->SetAttribute(QStringLiteral("view"), QStringLiteral("histpgram"));
    chart->SetAttribute(QStringLiteral("ShadowImage"), QStringLiteral("shadow.png"));
    chart->SetAttribute(QStringLiteral("shadowimageheight"), QStringLiteral("6"));
    chart->SetAttribute(QStringLiteral("pillarimage"), QStringLiteral("pillar.png"));
    chart->SetAttribute(QStringLiteral("pillarimagewidth"), QStringLiteral("12"));
    chart->SetAttribute(QStringLiteral("showhtml"), QStringLiteral("true"));
    chart->SetAttribute(QStringLiteral("showtext"), QStringLiteral("yes"));
    chart->SetAttribute(QStringLiteral("font"), QStringLiteral("3"));
    EXPECT_EQ(chart->GetView(), CChartViewUI::HistogramView);
    EXPECT_EQ(chart->GetShadowImage(), QStringLiteral("shadow.png"));
    EXPECT_EQ(chart->GetShadowImageHeight(), 6);
    EXPECT_EQ(chart->GetPillarImage(), QStringLiteral("pillar.png"));
    EXPECT_EQ(chart->GetPillarImageWidth(), 12);
    EXPECT_TRUE(chart->IsShowHtml());
    EXPECT_FALSE(chart->IsShowText());
    EXPECT_EQ(chart->GetFont(), 3);

    chart->SetAttribute(QStringLiteral("view"), QStringLiteral("pie"));
    EXPECT_EQ(chart->GetView(), CChartViewUI::PieView);
}

TEST_F(ChartViewTest, EmptyChartPaintsNothing) {
    const QImage img = Render();
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            ASSERT_EQ(img.pixelColor(x, y).alpha(), 0) << x << "," << y;
}

TEST_F(ChartViewTest, PieSlicesFollowTheNumbers) {
    chart->SetAttribute(QStringLiteral("showtext"), QStringLiteral("false"));
    chart->AddItem(QStringLiteral("a"), 3);
    chart->AddItem(QStringLiteral("b"), 1);
    const QImage img = Render();
    // 96 x 96 circle; the first three quarters clockwise from the top are slice a.
    const QColor a = CControlUI::ToQColor(CChartViewUI::ItemColor(0));
    const QColor b = CControlUI::ToQColor(CChartViewUI::ItemColor(1));
    EXPECT_EQ(img.pixelColor(70, 48), a); // right
    EXPECT_EQ(img.pixelColor(48, 70), a); // bottom
    EXPECT_EQ(img.pixelColor(25, 58), a); // left, below the centre
    EXPECT_EQ(img.pixelColor(30, 25), b); // upper left
}

TEST_F(ChartViewTest, HistogramBarsScaleToTheLargest) {
    chart->SetView(CChartViewUI::HistogramView);
    chart->AddItem(QStringLiteral("a"), 10);
    chart->AddItem(QStringLiteral("b"), 5);
    chart->AddItem(QStringLiteral("c"), 0);
    const QImage img = Render();
    const QColor a = CControlUI::ToQColor(CChartViewUI::ItemColor(0));
    const QColor b = CControlUI::ToQColor(CChartViewUI::ItemColor(1));
    // Three 50-wide slots with 24-wide bars in their middles.
    EXPECT_EQ(img.pixelColor(25, 1), a);
    EXPECT_EQ(img.pixelColor(75, 49), QColor(0, 0, 0, 0));
    EXPECT_EQ(img.pixelColor(75, 51), b);
    EXPECT_EQ(img.pixelColor(125, 99).alpha(), 0);
    EXPECT_EQ(CChartViewUI::ItemColor(12), CChartViewUI::ItemColor(0));
}

} // namespace
