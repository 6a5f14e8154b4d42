#include "support/CustomControlTestHost.h"

#include "pages/CDeviceKeyButtonUI.h"
#include "pages/CSelectPanelUI.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Same control under a class name that differs only in case.
class LowerCaseKeyButton : public CDeviceKeyButtonUI {
public:
    QString GetClass() const override { return QStringLiteral("devicekeybutton"); }
};

// A 200 x 200 panel with keys at (50,50)-(69,69), (100,100)-(119,119) and a
// look-alike at (10,150)-(29,169).
class SelectPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = new CSelectPanelUI();
        keyA = AddKey(new CDeviceKeyButtonUI(), QStringLiteral("50,50,70,70"));
        keyB = AddKey(new CDeviceKeyButtonUI(), QStringLiteral("100,100,120,120"));
        lookAlike = AddKey(new LowerCaseKeyButton(), QStringLiteral("10,150,30,170"));
        host.Attach(panel);
    }

    template <class T> T* AddKey(T* key, const QString& pos) {
        key->SetAttribute(QStringLiteral("float"), QStringLiteral("true"));
        key->SetAttribute(QStringLiteral("pos"), pos);
        panel->Add(key);
        return key;
    }

    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(panel, Qt::LeftButton, {}, from);
        QTest::mouseMove(panel, (from + to) / 2);
        QTest::mouseMove(panel, to);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, to);
    }

    int SelectEnds() const {
        return static_cast<int>(host.TypesFrom(panel).count(QStringLiteral("click_select_end")));
    }

    CustomControlTestHost host;
    CSelectPanelUI* panel = nullptr;
    CDeviceKeyButtonUI* keyA = nullptr;
    CDeviceKeyButtonUI* keyB = nullptr;
    CDeviceKeyButtonUI* lookAlike = nullptr;
};

TEST_F(SelectPanelTest, AnswersItsClassName) {
    EXPECT_EQ(panel->GetClass(), QStringLiteral("SelectPanel"));
    EXPECT_EQ(keyA->geometry(), QRect(50, 50, 20, 20));
}

TEST_F(SelectPanelTest, DragSelectsKeysItTouchesInAnyDirection) {
    struct Case {
        const char* what;
        QPoint from, to;
        bool a, b;
    };
    const Case cases[] = {
        {"corner pixel of A", {1, 1}, {50, 50}, true, false},
        {"one pixel short of A", {1, 1}, {49, 90}, false, false},
        {"last pixel of A from below right", {90, 90}, {69, 69}, true, false},
        {"both keys", {60, 60}, {100, 100}, true, true},
        {"between the keys", {71, 71}, {99, 99}, false, false},
        {"a line across B", {80, 110}, {150, 110}, false, true},
    };
    for (const Case& c : cases) {
        Drag(c.from, c.to);
        EXPECT_EQ(keyA->IsInSelection(), c.a) << c.what;
        EXPECT_EQ(keyB->IsInSelection(), c.b) << c.what;
    }
    EXPECT_EQ(SelectEnds(), static_cast<int>(std::size(cases)));
}

TEST_F(SelectPanelTest, SelectionRectangleSpansStartAndCurrentPoint) {
    Drag({150, 20}, {40, 90});
    EXPECT_EQ(panel->GetSelectRect(), QRect(QPoint(40, 20), QPoint(150, 90)));
    EXPECT_FALSE(panel->IsDragging());
    EXPECT_FALSE(panel->IsArmed());
}

TEST_F(SelectPanelTest, ClickWithoutDragSendsNothingAndKeepsSelection) {
    Drag({1, 1}, {60, 60});
    ASSERT_TRUE(keyA->IsInSelection());
    host.Clear();

    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(SelectEnds(), 0);
    EXPECT_TRUE(keyA->IsInSelection());
}

TEST_F(SelectPanelTest, ClassNameMustMatchExactly) {
    Drag({1, 1}, {199, 199});
    EXPECT_TRUE(keyA->IsInSelection());
    EXPECT_TRUE(keyB->IsInSelection());
    EXPECT_FALSE(lookAlike->IsInSelection());
}

TEST_F(SelectPanelTest, HiddenKeyIsNotSelected) {
    keyB->SetVisible(false);
    Drag({1, 1}, {199, 199});
    EXPECT_TRUE(keyA->IsInSelection());
    EXPECT_FALSE(keyB->IsInSelection());
}

TEST_F(SelectPanelTest, DisabledPanelDoesNotStartADrag) {
    panel->SetEnabled(false);
    Drag({1, 1}, {199, 199});
    EXPECT_EQ(SelectEnds(), 0);
    EXPECT_FALSE(keyA->IsInSelection());
}

TEST_F(SelectPanelTest, DragFromAPlainPictureChildReachesThePanel) {
    auto* picture = new CControlUI();
    picture->SetAttribute(QStringLiteral("float"), QStringLiteral("true"));
    picture->SetAttribute(QStringLiteral("pos"), QStringLiteral("0,0,200,40"));
    panel->Add(picture);
    QApplication::processEvents();

    QTest::mousePress(picture, Qt::LeftButton, {}, QPoint(55, 10));
    QTest::mouseMove(picture, QPoint(55, 30));
    QTest::mouseMove(panel, QPoint(60, 60));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(SelectEnds(), 1);
    EXPECT_TRUE(keyA->IsInSelection());
}

// The panel paints its keys over its own picture; the keys paint nothing themselves.
class SelectPanelPaintTest : public SelectPanelTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedPath = CPaintManagerUI::GetResourcePath();
        CPaintManagerUI::SetResourcePath(dir.path() + QLatin1Char('/'));
        QImage light(8, 8, QImage::Format_ARGB32);
        light.fill(Qt::white);
        ASSERT_TRUE(light.save(dir.filePath(QStringLiteral("light.png"))));
        SelectPanelTest::SetUp();
        panel->SetAttribute(QStringLiteral("bkcolor"), QStringLiteral("#FF101010"));
        for (CDeviceKeyButtonUI* key : {keyA, keyB})
            key->SetAttribute(QStringLiteral("lightimage"), QStringLiteral("light.png"));
        // A key styled opaque must not hide the panel under it.
        keyB->SetAttribute(QStringLiteral("opaque"), QStringLiteral("true"));
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(savedPath); }

    QColor Pixel(QPoint at) const { return CustomControlTestHost::Render(panel).pixelColor(at); }

    QTemporaryDir dir;
    QString savedPath;
};

// Collects the regions the panel is asked to paint.
class PaintRegions : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent*>(event)->region());
        return QObject::eventFilter(watched, event);
    }
    QList<QRegion> regions;
};

TEST_F(SelectPanelPaintTest, KeysShowTheirLightsOverThePanel) {
    EXPECT_TRUE(keyA->IsPaintedByPanel());
    EXPECT_FALSE(keyB->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(Pixel({60, 60}), QColor(0x10, 0x10, 0x10)) << "a dark key shows the panel";
    EXPECT_EQ(Pixel({110, 110}), QColor(0x10, 0x10, 0x10));

    keyA->SetLight(0x0000FFu, 255, true); // red
    keyB->SetLight(0xFF0000u, 255, true); // blue
    EXPECT_EQ(Pixel({60, 60}), QColor(255, 0, 0));
    EXPECT_EQ(Pixel({110, 110}), QColor(0, 0, 255));
    EXPECT_EQ(Pixel({85, 85}), QColor(0x10, 0x10, 0x10)) << "between the keys";

    keyB->SetVisible(false);
    EXPECT_EQ(Pixel({110, 110}), QColor(0x10, 0x10, 0x10)) << "a hidden key is not painted";

    // The panel's own picture is kept between paints, but not past a change of it.
    panel->SetAttribute(QStringLiteral("bkcolor"), QStringLiteral("#FF203040"));
    EXPECT_EQ(Pixel({85, 85}), QColor(0x20, 0x30, 0x40));
    EXPECT_EQ(Pixel({60, 60}), QColor(255, 0, 0));
}

// One paint for all the lights that changed, of the region they cover: not a rectangle
// per light, nor the rectangle around them all.
TEST_F(SelectPanelPaintTest, LightsChangedTogetherArePaintedInOnePaintOfTheirRegion) {
    host.window.show();
    QApplication::processEvents();
    PaintRegions seen;
    panel->installEventFilter(&seen);
    keyA->SetLight(0x0000FFu, 255, true);
    keyB->SetLight(0xFF0000u, 255, true);
    keyA->SetLight(0x00FF00u, 255, true);
    QApplication::processEvents();
    panel->removeEventFilter(&seen);
    ASSERT_EQ(seen.regions.size(), 1);
    EXPECT_EQ(seen.regions.front(), QRegion(keyA->geometry()) + QRegion(keyB->geometry()));
}

// While a preview frame holds the changes, the lights it changed are painted once, when
// the frame lets them go; the picture of a device fed faster than the eye needs skips
// whole frames this way.
TEST_F(SelectPanelPaintTest, HeldChangesArePaintedOnceWhenLetGo) {
    host.window.show();
    QApplication::processEvents();
    PaintRegions seen;
    panel->installEventFilter(&seen);
    panel->HoldChanges(true);
    keyA->SetLight(0x0000FFu, 255, true);
    keyB->SetLight(0xFF0000u, 255, true);
    QApplication::processEvents();
    EXPECT_TRUE(seen.regions.isEmpty());
    EXPECT_TRUE(panel->HasHeldChanges());

    panel->FlushChanges();
    QApplication::processEvents();
    ASSERT_EQ(seen.regions.size(), 1);
    EXPECT_EQ(seen.regions.front(), QRegion(keyA->geometry()) + QRegion(keyB->geometry()));

    // A key changed in many frames while held (a stream faster than the picture) is
    // still one key: painted as itself, not as the rectangle around the panel's keys.
    for (int n = 0; n < 40; ++n)
        keyA->SetLight(0x000001u * static_cast<DWORD>(n + 1), 255, true);
    panel->FlushChanges();
    QApplication::processEvents();
    ASSERT_EQ(seen.regions.size(), 2);
    EXPECT_EQ(seen.regions.back(), QRegion(keyA->geometry()));
    seen.regions.removeLast();

    // Letting go with nothing gathered paints nothing; after it, changes paint at once.
    panel->HoldChanges(false);
    QApplication::processEvents();
    EXPECT_EQ(seen.regions.size(), 1);
    keyA->SetLight(0x00FF00u, 255, true);
    QApplication::processEvents();
    ASSERT_EQ(seen.regions.size(), 2);
    EXPECT_EQ(seen.regions.back(), QRegion(keyA->geometry()));
    panel->removeEventFilter(&seen);
}

// The panel paints what is behind it itself (kept with its own picture), so a light
// repaints nothing under it; what the window shows is checked, not a render of the
// panel alone. A change behind the panel shows at its next paint.
TEST_F(SelectPanelPaintTest, ALightRepaintsNothingUnderThePanelAndShowsWhatIsBehindIt) {
    const auto shown = [this](QPoint at) {
        const QImage image = host.window.screen()->grabWindow(host.window.winId()).toImage();
        return image.pixelColor(panel->mapTo(&host.window, at));
    };
    const auto behind = [this](QColor colour) {
        QPalette palette = host.window.palette();
        palette.setColor(QPalette::Window, colour);
        host.window.setPalette(palette);
        host.window.setAutoFillBackground(true);
    };
    panel->SetAttribute(QStringLiteral("bkcolor"), QStringLiteral("#00000000"));
    behind(QColor(0x30, 0x50, 0x70));
    host.window.show();
    host.window.update();
    QApplication::processEvents();
    EXPECT_EQ(shown({85, 85}), QColor(0x30, 0x50, 0x70));

    PaintRegions windowPaints;
    host.window.installEventFilter(&windowPaints);
    keyA->SetLight(0x0000FFu, 255, true);
    QApplication::processEvents();
    host.window.removeEventFilter(&windowPaints);
    EXPECT_TRUE(windowPaints.regions.isEmpty()) << "the window under the light was painted";
    EXPECT_EQ(shown({60, 60}), QColor(255, 0, 0));
    EXPECT_EQ(shown({85, 85}), QColor(0x30, 0x50, 0x70));

    behind(QColor(0x60, 0x20, 0x10));
    host.window.update();
    QApplication::processEvents();
    EXPECT_EQ(shown({85, 85}), QColor(0x60, 0x20, 0x10));
    EXPECT_EQ(shown({60, 60}), QColor(255, 0, 0));
}

} // namespace
