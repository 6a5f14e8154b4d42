#include "support/CustomControlTestHost.h"

#include "ui/CHandImgButtonUI.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class HandImgButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedPath = CPaintManagerUI::GetResourcePath();
        CPaintManagerUI::SetResourcePath(dir.path() + QLatin1Char('/'));
        WriteImage(dir.filePath(QStringLiteral("hand.png")), Qt::green);
        button = new CHandImgButtonUI();
        button->SetAttribute(QStringLiteral("bkcolor"), QStringLiteral("#FF000000"));
        host.Attach(button);
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(savedPath); }

    static void WriteImage(const QString& path, Qt::GlobalColor color) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path));
    }

    QColor Pixel(int x, int y) { return CustomControlTestHost::Render(button).pixelColor(x, y); }

    QTemporaryDir dir;
    QString savedPath;
    CustomControlTestHost host{QSize(40, 40)};
    CHandImgButtonUI* button = nullptr;
};

TEST_F(HandImgButtonTest, PaintsThePictureFromTheSkinOrAnyPath) {
    EXPECT_EQ(button->GetClass(), QStringLiteral("HandImgButton"));
    EXPECT_EQ(Pixel(20, 20), QColor(Qt::black));

    button->SetAttribute(QStringLiteral("HandImage"),
                         QStringLiteral("file='hand.png' dest='10,10,20,20'"));
    EXPECT_EQ(Pixel(15, 15), QColor(Qt::green));
    EXPECT_EQ(Pixel(25, 25), QColor(Qt::black));

    // A picture from elsewhere on disk, by its absolute path.
    QTemporaryDir other;
    WriteImage(other.filePath(QStringLiteral("photo.png")), Qt::blue);
    button->SetHandImage(other.filePath(QStringLiteral("photo.png")));
    EXPECT_EQ(Pixel(25, 25), QColor(Qt::blue));
}

TEST_F(HandImgButtonTest, KeepsDeleteImages) {
    button->SetAttribute(QStringLiteral("deletenormalimage"), QStringLiteral("del.png"));
    button->SetAttribute(QStringLiteral("DeleteHotImage"), QStringLiteral("del_hot.png"));
    EXPECT_EQ(button->GetDeleteNormalImage(), QStringLiteral("del.png"));
    EXPECT_EQ(button->GetDeleteHotImage(), QStringLiteral("del_hot.png"));
}

TEST_F(HandImgButtonTest, ClickInsideAndPointerMovesAreReported) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->IsHot());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    // Released outside: no click.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 5));
    EXPECT_FALSE(button->IsPushed());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(host.TypesFrom(button),
              (QStringList{QStringLiteral("msenter"), QStringLiteral("click"),
                           QStringLiteral("msleave")}));
}

TEST_F(HandImgButtonTest, DisabledButtonStaysQuiet) {
    button->SetEnabled(false);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(host.TypesFrom(button).isEmpty());
}

} // namespace
