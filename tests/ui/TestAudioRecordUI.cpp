#include "support/CustomControlTestHost.h"

#include "ui/CAudioRecordUI.h"

#include <gtest/gtest.h>

namespace {

class AudioRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        graph = new CAudioRecordUI();
        for (int i = 0; i < CAudioRecordUI::kValueCount; ++i)
            graph->SetValue(i, 0);
        host.Attach(graph);
    }

    // Rows of column x that are black, as [first, last]; {-1, -1} when none.
    std::pair<int, int> BlackRows(const QImage& img, int x) {
        int first = -1, last = -1;
        for (int y = 0; y < img.height(); ++y) {
            if (img.pixelColor(x, y) == QColor(Qt::black)) {
                first = first < 0 ? y : first;
                last = y;
            } else {
                EXPECT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
            }
        }
        return {first, last};
    }

    CustomControlTestHost host{QSize(40, 64)};
    CAudioRecordUI* graph = nullptr;
};

TEST(AudioRecordStart, FirstValuesRiseWithTheirIndex) {
    CAudioRecordUI graph;
    EXPECT_EQ(graph.GetClass(), QStringLiteral("AudioRecord"));
    EXPECT_EQ(graph.GetValue(0), 0);
    EXPECT_EQ(graph.GetValue(255), 255);
    EXPECT_EQ(graph.GetValue(256), 0);
    EXPECT_EQ(graph.GetValue(499), 0);
    EXPECT_EQ(graph.GetValue(500), 0);
    EXPECT_EQ(graph.GetValue(-1), 0);
}

TEST_F(AudioRecordTest, BarsStandOnEvenColumnsAboveTheBottomRow) {
    graph->SetValue(0, 8192);
    graph->SetValue(1, 4096);
    graph->SetValue(2, 0);
    graph->SetValue(3, 128);   // one row high: 128 * 64 / 8192 = 1, nothing left to draw
    graph->SetValue(4, 256);   // two rows: only the upper one is drawn
    graph->SetValue(5, 20000); // over full scale stops at the top edge
    graph->SetValue(6, -100);
    const QImage img = CustomControlTestHost::Render(graph);
    struct Case {
        int x;
        std::pair<int, int> rows;
    };
    const Case cases[] = {
        {0, {0, 62}},  {1, {-1, -1}}, {2, {32, 62}},  {4, {-1, -1}},  {6, {-1, -1}},
        {8, {62, 62}}, {10, {0, 62}}, {12, {-1, -1}}, {39, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlackRows(img, c.x), c.rows) << "column " << c.x;
}

TEST_F(AudioRecordTest, OnlyBarsThatFitTheWidthAreDrawn) {
    for (int i = 0; i < CAudioRecordUI::kValueCount; ++i)
        graph->SetValue(i, 8192);
    graph->SetValue(600, 8192); // ignored
    const QImage img = CustomControlTestHost::Render(graph);
    for (int x = 0; x < img.width(); ++x)
        EXPECT_EQ(BlackRows(img, x).first, x % 2 == 0 ? 0 : -1) << "column " << x;
}

} // namespace
