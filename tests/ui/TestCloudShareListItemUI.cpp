#include "support/CustomControlTestHost.h"

#include "ui/CCloudShareListItemUI.h"

#include <QContextMenuEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class CloudShareListItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = new CListUI();
        list->SetAttribute(QStringLiteral("itembkcolor"), QStringLiteral("#FFFFFFFF"));
        list->SetAttribute(QStringLiteral("itemhotbkcolor"), QStringLiteral("#FFFF0000"));
        item = new CCloudShareListItemUI();
        item->SetAttribute(QStringLiteral("height"), QStringLiteral("30"));
        list->Add(item);
        host.Attach(list);
        Leave();
    }

    void Leave() {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(item, &leave);
    }

    void Enter() {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(item, &enter);
    }

    CustomControlTestHost host{QSize(100, 60)};
    CListUI* list = nullptr;
    CCloudShareListItemUI* item = nullptr;
};

TEST_F(CloudShareListItemTest, HotItemIsFramedNotFilled) {
    EXPECT_EQ(item->GetClass(), QStringLiteral("CloudShareListItemUI"));
    QImage img = CustomControlTestHost::Render(item);
    EXPECT_EQ(img.pixelColor(50, 0), QColor(Qt::white));

    Enter();
    ASSERT_TRUE(item->IsHot());
    img = CustomControlTestHost::Render(item);
    // One pixel on every side.
    EXPECT_EQ(img.pixelColor(50, 0), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(50, 29), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(0, 15), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(99, 15), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(50, 1), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(50, 15), QColor(Qt::white));

    Leave();
    EXPECT_FALSE(item->IsHot());
    EXPECT_EQ(CustomControlTestHost::Render(item).pixelColor(50, 0), QColor(Qt::white));
}

TEST_F(CloudShareListItemTest, SelectedItemHasNoFrame) {
    list->SetAttribute(QStringLiteral("itemselectedbkcolor"), QStringLiteral("#FF0000FF"));
    list->SelectItem(0);
    Enter();
    EXPECT_EQ(CustomControlTestHost::Render(item).pixelColor(50, 0), QColor(Qt::blue));
}

TEST_F(CloudShareListItemTest, ActivationAndContextMenuAreReported) {
    CustomControlTestHost::DoubleClick(item, QPoint(5, 5));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 7), QPoint(5, 7));
    QApplication::sendEvent(item, &menu);
    EXPECT_FALSE(host.TypesFrom(item).contains(QStringLiteral("menu")));
    item->SetContextMenuUsed(true);
    QApplication::sendEvent(item, &menu);
    const QStringList sent = host.TypesFrom(item);
    EXPECT_TRUE(sent.contains(QStringLiteral("itemactivate")));
    EXPECT_EQ(sent.count(QStringLiteral("menu")), 1);
}

} // namespace
