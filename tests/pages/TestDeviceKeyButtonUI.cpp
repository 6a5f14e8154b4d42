#include "support/CustomControlTestHost.h"

#include "pages/CDeviceKeyButtonUI.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A skin folder with a white square (the light's shape) and two marks.
class DeviceKeyButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedPath = CPaintManagerUI::GetResourcePath();
        CPaintManagerUI::SetResourcePath(dir.path() + QLatin1Char('/'));
        WriteImage(QStringLiteral("light.png"), QColor(Qt::white));
        WriteImage(QStringLiteral("set.png"), QColor(Qt::green));
        WriteImage(QStringLiteral("unset.png"), QColor(Qt::red));
        key = new CDeviceKeyButtonUI();
        key->SetAttribute(QStringLiteral("bkcolor"), QStringLiteral("#FF000000"));
        key->SetAttribute(QStringLiteral("LightImage"), QStringLiteral("light.png"));
        key->SetAttribute(QStringLiteral("keysetimage"),
                          QStringLiteral("file='set.png' dest='0,0,10,10'"));
        key->SetAttribute(QStringLiteral("keyunsetimage"),
                          QStringLiteral("file='unset.png' dest='30,30,40,40'"));
        host.Attach(key);
    }
    void TearDown() override { CPaintManagerUI::SetResourcePath(savedPath); }

    void WriteImage(const QString& name, const QColor& color) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(dir.filePath(name)));
    }

    QColor Pixel(int x, int y) { return CustomControlTestHost::Render(key).pixelColor(x, y); }

    QTemporaryDir dir;
    QString savedPath;
    CustomControlTestHost host{QSize(40, 40)};
    CDeviceKeyButtonUI* key = nullptr;
};

TEST_F(DeviceKeyButtonTest, StartsWithDocumentedState) {
    EXPECT_EQ(key->GetClass(), QStringLiteral("DeviceKeyButton"));
    EXPECT_EQ(key->GetLightColor(), 255u);
    EXPECT_EQ(key->GetLightAlpha(), 200);
    EXPECT_FALSE(key->IsLightOn());
    EXPECT_TRUE(key->IsKeySetMarkHidden());
    EXPECT_TRUE(key->IsKeyUnsetMarkHidden());
    EXPECT_FALSE(key->GetThirdMark());
    EXPECT_FALSE(key->IsInSelection());
    EXPECT_EQ(key->GetLightImage(), QStringLiteral("light.png"));
}

TEST_F(DeviceKeyButtonTest, LightPaintsItsColourWithItsAlphaOverTheKey) {
    EXPECT_EQ(Pixel(20, 20), QColor(Qt::black)) << "light off shows the key only";

    // Blue in the colour's third byte, fully opaque.
    key->SetLight(0xFF0000u, 255, true);
    EXPECT_EQ(Pixel(20, 20), QColor(0, 0, 255));

    // Red at about half strength over black.
    key->SetLight(0x0000FFu, 128, true);
    const QColor half = Pixel(20, 20);
    EXPECT_NEAR(half.red(), 128, 2);
    EXPECT_EQ(half.green(), 0);
    EXPECT_EQ(half.blue(), 0);

    key->SetLight(0x00FF00u, 255, false);
    EXPECT_EQ(Pixel(20, 20), QColor(Qt::black));
}

TEST_F(DeviceKeyButtonTest, MarksShowOnlyWhenNotHiddenAndOverTheLight) {
    key->SetLight(0xFF0000u, 255, true);
    EXPECT_EQ(Pixel(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(35, 35), QColor(0, 0, 255));

    key->SetKeySetMarkHidden(false);
    key->SetKeyUnsetMarkHidden(false);
    EXPECT_EQ(Pixel(5, 5), QColor(Qt::green));
    EXPECT_EQ(Pixel(35, 35), QColor(Qt::red));
    EXPECT_EQ(Pixel(20, 20), QColor(0, 0, 255));

    key->SetKeySetMarkHidden(true);
    EXPECT_EQ(Pixel(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(Pixel(35, 35), QColor(Qt::red));
}

TEST_F(DeviceKeyButtonTest, AcceptsNameColourAndPassesOtherAttributesOn) {
    key->SetAttribute(QStringLiteral("gmnametextcolor"), QStringLiteral("#FF112233"));
    key->SetAttribute(QStringLiteral("name"), QStringLiteral("key_7"));
    EXPECT_EQ(key->GetName(), QStringLiteral("key_7"));
}

TEST_F(DeviceKeyButtonTest, DoubleClickSendsDbclickBesideTheClicks) {
    host.DoubleClick(key, QPoint(20, 20));
    const QStringList sent = host.TypesFrom(key);
    EXPECT_EQ(sent.count(QStringLiteral("dbclick")), 1);
    EXPECT_EQ(sent.count(QStringLiteral("click")), 2);
    EXPECT_LT(sent.indexOf(QStringLiteral("click")), sent.indexOf(QStringLiteral("dbclick")));
}

TEST_F(DeviceKeyButtonTest, DisabledKeySendsNothing) {
    key->SetEnabled(false);
    host.DoubleClick(key, QPoint(20, 20));
    EXPECT_TRUE(host.TypesFrom(key).isEmpty());
}

} // namespace
