#include "support/CustomControlTestHost.h"

#include "ui/CCircleProgressUI.h"

#include <gtest/gtest.h>

namespace {

// A 100 x 100 ring: black background, red foreground, white centre.
class CircleProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        progress = new CCircleProgressUI();
        progress->SetAttribute(QStringLiteral("bkcolor"), QStringLiteral("#FF000000"));
        progress->SetAttribute(QStringLiteral("forecolor"), QStringLiteral("#FFFF0000"));
        host.Attach(progress);
    }

    QImage Render() { return CustomControlTestHost::Render(progress); }

    CustomControlTestHost host{QSize(100, 100)};
    CCircleProgressUI* progress = nullptr;
};

// Points on the ring (5 pixels inside the edge) and in the centre.
const QPoint kBottom(50, 95), kLeft(5, 50), kTop(50, 5), kRight(95, 50), kCentre(50, 50);

TEST_F(CircleProgressTest, HalfValueFillsTheLeftHalfFromTheBottom) {
    EXPECT_EQ(progress->GetClass(), QStringLiteral("CircleProgress"));
    progress->SetValue(50);
    EXPECT_EQ(progress->SweepDegrees(), 180);
    const QImage img = Render();
    // Clockwise from the bottom: bottom, left, then up to the top.
    EXPECT_EQ(img.pixelColor(QPoint(40, 95)), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(kLeft), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(QPoint(40, 5)), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(kRight), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(QPoint(60, 5)), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(QPoint(60, 95)), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(kCentre), QColor(Qt::white));
    // Corners lie outside the circle and are not painted.
    EXPECT_EQ(img.pixelColor(QPoint(1, 1)).alpha(), 0);
}

TEST_F(CircleProgressTest, SweepFollowsTheValue) {
    struct Case {
        int min, max, value, degrees;
    };
    const Case cases[] = {
        {0, 100, 0, 0},    {0, 100, 25, 90},     {0, 100, 100, 360},
        {0, 100, 33, 118}, {0, 100, 150, 360},   {0, 100, -20, 0},
        {0, 0, 0, 0},      {100, 200, 150, 180}, {100, 200, 100, 0},
    };
    for (const Case& c : cases) {
        progress->SetMinValue(c.min);
        progress->SetMaxValue(c.max);
        progress->SetValue(c.value);
        EXPECT_EQ(progress->SweepDegrees(), c.degrees)
            << c.min << ".." << c.max << " value " << c.value;
    }
}

TEST_F(CircleProgressTest, QuarterAndFullRing) {
    progress->SetValue(25);
    QImage img = Render();
    EXPECT_EQ(img.pixelColor(QPoint(30, 90)), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(QPoint(10, 30)), QColor(Qt::black));

    progress->SetValue(100);
    img = Render();
    for (const QPoint p : {kBottom, kLeft, kTop, kRight})
        EXPECT_EQ(img.pixelColor(p), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(kCentre), QColor(Qt::white));
}

} // namespace
