#include "support/CustomControlTestHost.h"

#include "ui/CHandImgSelectButtonUI.h"
#include "uikit/CContainerUI.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A 300 x 200 picture whose pixel colours encode their position, shown in a
// 100 x 80 control.
class HandImgSelectButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedPath = CPaintManagerUI::GetResourcePath();
        CPaintManagerUI::SetResourcePath(dir.path() + QLatin1Char('/'));
        QImage picture(300, 200, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixelColor(x, y, QColor(x % 256, y, x / 256 * 100));
        ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("map.png"))));

        button = new CHandImgSelectButtonUI();
        button->SetAttribute(QStringLiteral("width"), QStringLiteral("100"));
        button->SetAttribute(QStringLiteral("height"), QStringLiteral("80"));
        button->SetAttribute(QStringLiteral("handimage"), QStringLiteral("map.png"));
        auto* root = new CContainerUI();
        root->Add(button);
        host.Attach(root);
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(savedPath); }

    QRect Window() const {
        return QRect(QPoint(button->GetSourceLeft(), button->GetSourceTop()),
                     QPoint(button->GetSourceRight() - 1, button->GetSourceBottom() - 1));
    }

    void Drag(QPoint from, const QList<QPoint>& path) {
        QTest::mousePress(button, Qt::LeftButton, {}, from);
        for (const QPoint& p : path)
            QTest::mouseMove(button, p);
        QTest::mouseRelease(button, Qt::LeftButton, {}, path.isEmpty() ? from : path.last());
    }

    QTemporaryDir dir;
    QString savedPath;
    CustomControlTestHost host{QSize(200, 200)};
    CHandImgSelectButtonUI* button = nullptr;
};

TEST_F(HandImgSelectButtonTest, StartsAtTheTopLeftWithTheControlsSize) {
    EXPECT_EQ(button->GetClass(), QStringLiteral("HandImgSelectButton"));
    EXPECT_EQ(button->GetPictureSize(), QSize(300, 200));
    EXPECT_EQ(Window(), QRect(0, 0, 100, 80));
    EXPECT_EQ(button->GetDrawString(), QStringLiteral("file='map.png' source='0,0,100,80'"));
    const QImage img = CustomControlTestHost::Render(button);
    EXPECT_EQ(img.pixelColor(10, 20), QColor(10, 20, 0));
}

TEST_F(HandImgSelectButtonTest, WindowMovesAgainstThePointer) {
    Drag({60, 60}, {{40, 50}, {30, 40}});
    EXPECT_EQ(Window(), QRect(30, 20, 100, 80));
    EXPECT_EQ(button->GetDrawString(), QStringLiteral("file='map.png' source='30,20,130,100'"));
    const QImage img = CustomControlTestHost::Render(button);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(30, 20, 0));
    EXPECT_EQ(img.pixelColor(99, 79), QColor(129, 99, 0));

    // Back towards the origin.
    Drag({30, 30}, {{40, 35}});
    EXPECT_EQ(Window(), QRect(20, 15, 100, 80));
}

TEST_F(HandImgSelectButtonTest, WindowStopsAtEveryEdgeKeepingItsSize) {
    struct Case {
        const char* what;
        QPoint from;
        QList<QPoint> path;
        QRect window;
    };
    const Case cases[] = {
        {"past the right and bottom edges", {99, 79}, {{1, 1}, {-150, -150}}, {200, 120, 100, 80}},
        {"one step past the left edge", {1, 1}, {{150, 1}, {299, 1}}, {0, 120, 100, 80}},
        {"past the top edge", {50, 0}, {{50, 199}}, {0, 0, 100, 80}},
        {"at the left edge already", {10, 10}, {{50, 10}}, {0, 0, 100, 80}},
    };
    for (const Case& c : cases) {
        Drag(c.from, c.path);
        EXPECT_EQ(Window(), c.window) << c.what;
    }
    EXPECT_FALSE(button->IsDragging());
}

TEST_F(HandImgSelectButtonTest, PanningSendsNoClick) {
    Drag({60, 60}, {{50, 50}});
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(host.TypesFrom(button).contains(QStringLiteral("click")));
}

TEST_F(HandImgSelectButtonTest, DisabledButtonDoesNotPan) {
    button->SetEnabled(false);
    Drag({60, 60}, {{10, 10}});
    EXPECT_EQ(Window(), QRect(0, 0, 100, 80));
}

TEST_F(HandImgSelectButtonTest, SmallPictureIsDrawnWholeAndCannotPan) {
    QImage small(50, 40, QImage::Format_RGB32);
    small.fill(Qt::blue);
    ASSERT_TRUE(small.save(dir.filePath(QStringLiteral("small.png"))));
    button->SetAttribute(QStringLiteral("handimage"), QStringLiteral("small.png"));
    EXPECT_EQ(button->GetDrawString(), QStringLiteral("small.png"));
    Drag({60, 60}, {{10, 10}});
    EXPECT_EQ(Window(), QRect(0, 0, 100, 80));
    EXPECT_EQ(CustomControlTestHost::Render(button).pixelColor(90, 70), QColor(Qt::blue));
}

TEST_F(HandImgSelectButtonTest, CursorNamesGiveSystemCursors) {
    struct Case {
        const char* name;
        int id;
        Qt::CursorShape shape;
    };
    const Case cases[] = {
        {"arrow", 32512, Qt::ArrowCursor},        {"ibeam", 32513, Qt::IBeamCursor},
        {"wait", 32514, Qt::WaitCursor},          {"cross", 32515, Qt::CrossCursor},
        {"uparrow", 32516, Qt::UpArrowCursor},    {"size", 32640, Qt::SizeAllCursor},
        {"icon", 32641, Qt::ArrowCursor},         {"sizenwse", 32642, Qt::SizeFDiagCursor},
        {"sizenesw", 32643, Qt::SizeBDiagCursor}, {"sizewe", 32644, Qt::SizeHorCursor},
        {"sizens", 32645, Qt::SizeVerCursor},     {"sizeall", 32646, Qt::SizeAllCursor},
        {"no", 32648, Qt::ForbiddenCursor},       {"hand", 32649, Qt::PointingHandCursor},
    };
    for (const Case& c : cases) {
        button->SetAttribute(QStringLiteral("cursor"), QString::fromLatin1(c.name));
        EXPECT_EQ(button->GetCursorId(), c.id) << c.name;
        EXPECT_EQ(button->cursor().shape(), c.shape) << c.name;
    }
    button->SetAttribute(QStringLiteral("Cursor"), QStringLiteral("banana"));
    EXPECT_EQ(button->GetCursorId(), 32649);
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(HandImgSelectButtonTest, PointerComingAndGoingIsReported) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(host.TypesFrom(button),
              (QStringList{QStringLiteral("msenter"), QStringLiteral("msleave")}));
}

} // namespace
