// The fire-key panel built from the skin over a device folder and the program's factory
// sets: what an edit writes, the shot stepping, the factory copy, imports that are not
// sets, and the picture following the edits.

#include "macro/FireKeySets.h"
#include "pages/CShootControlUI.h"
#include "pages/CShootPatternUI.h"
#include "profile/JsonFile.h"
#include "support/ProgramControls.h"
#include "uikit/CDialogBuilder.h"
#include "uikit/CEditUI.h"
#include "uikit/COptionUI.h"
#include "uikit/CPaintManagerUI.h"
#include "uikit/CResourceManager.h"
#include "uikit/CTabLayoutUI.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kDefaults = QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/");

class ShootControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CPaintManagerUI::SetResourcePath(QStringLiteral(TIVREL_SOURCE_DIR "/skin/"));
        CResourceManager::GetInstance()->LoadResource(QStringLiteral("res.xml"));
        RegisterProgramControls();
        manager.Init(&window);
        CDialogBuilder builder;
        panel = qobject_cast<CShootControlUI*>(builder.Create(
            QStringLiteral("XML\\CustomControlXML\\ShootControl.xml"), {}, nullptr, &manager));
        ASSERT_NE(panel, nullptr);
        manager.AttachDialog(panel);
        folder = dir.path() + QLatin1Char('/');
        panel->SetDeviceFolder(folder);
        panel->SetDefaultFolder(kDefaults);
    }
    void Open() {
        panel->Load();
        panel->SelectGun(0);
        panel->SelectBullet(0);
    }
    template <class T> T* Find(const char* name) {
        return dynamic_cast<T*>(panel->FindSubControl(QString::fromLatin1(name)));
    }
    QString Text(const char* name) { return Find<CEditUI>(name)->GetText(); }
    Json::Value Event(int set, int i) {
        return ReadJsonFile(panel->SetPath(set))["Events"][static_cast<Json::ArrayIndex>(i)];
    }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString folder;
    QWidget window;
    CPaintManagerUI manager;
    CShootControlUI* panel = nullptr;
};

TEST_F(ShootControlTest, LoadGivesMissingAndBrokenSetsTheirFactoryCopy) {
    QFile broken(folder + QStringLiteral("ShootData_2.Shoot"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"Events\": [1, 2, 3]}");
    broken.close();
    Open();
    for (int set = 0; set < 4; ++set) {
        EXPECT_EQ(Bytes(panel->SetPath(set)), Bytes(FireKeySetPath(kDefaults, set))) << set;
    }
    EXPECT_TRUE(Find<COptionUI>("shoot_gun_op_0")->IsSelected());
    EXPECT_EQ(Find<CControlUI>("bullet_select_index")->GetText(), QStringLiteral("1"));
}

TEST_F(ShootControlTest, AnEditWritesTheShotAndIsLimitedToItsField) {
    Open();
    panel->SelectGun(1);
    panel->SelectBullet(2);
    Find<COptionUI>("bullet_x_check")->Selected(true, false);
    Find<CEditUI>("bullet_x_eidt")->SetText(QStringLiteral("3"));
    ASSERT_TRUE(panel->SaveBullet());
    const Json::Value x = Event(1, 14);
    EXPECT_EQ(x["Action"].asString(), "down");
    EXPECT_EQ(x["Button"].asInt(), 3);
    EXPECT_EQ(x["Delay"].asInt(), 5);
    EXPECT_EQ(x["Type"].asInt(), 4);
    const Json::Value back = Event(1, 16);
    EXPECT_EQ(back["Action"].asString(), "down");
    EXPECT_EQ(back["Button"].asInt(), 0);

    Find<CEditUI>("bullet_y_eidt")->SetText(QStringLiteral("300"));
    Find<CEditUI>("bullet_delay_eidt")->SetText(QStringLiteral("99999"));
    ASSERT_TRUE(panel->SaveBullet());
    EXPECT_EQ(Text("bullet_y_eidt"), QStringLiteral("255"));
    EXPECT_EQ(Text("bullet_delay_eidt"), QStringLiteral("65535"));
    EXPECT_EQ(Event(1, 15)["Button"].asInt(), 255);
    EXPECT_EQ(Event(1, 15)["Delay"].asInt(), 65535);

    // The picture follows at once.
    auto* pattern = Find<CShootPatternUI>("shoot_pattern_1");
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->Shots().size(), 30);
    EXPECT_EQ(pattern->Shots()[2], (FireKeyShot{true, 3, false, 255, 65535}));
    EXPECT_EQ(pattern->SelectedShot(), 2);
    EXPECT_EQ(Find<CTabLayoutUI>("shoot_image_display_switch")->GetCurSel(), 1);

    // Shown again as stored; the checks' texts follow their state.
    panel->SelectBullet(3);
    panel->SelectBullet(2);
    EXPECT_EQ(Text("bullet_x_eidt"), QStringLiteral("3"));
    EXPECT_TRUE(Find<COptionUI>("bullet_x_check")->IsSelected());
    EXPECT_EQ(Find<COptionUI>("bullet_x_check")->GetRawText(),
              QStringLiteral("mouse_move_to_left_text"));
}

TEST_F(ShootControlTest, StepsStayInsideTheSet) {
    Open();
    panel->SelectBullet(29);
    panel->SelectBullet(panel->CurrentBullet() + 1);
    EXPECT_EQ(panel->CurrentBullet(), 29);
    panel->SelectBullet(0);
    panel->SelectBullet(panel->CurrentBullet() - 1);
    EXPECT_EQ(panel->CurrentBullet(), 0);
    panel->SelectGun(7);
    EXPECT_EQ(panel->CurrentGun(), 3);
}

TEST_F(ShootControlTest, FactoryCopyImportAndExport) {
    Open();
    panel->SelectGun(3);
    panel->SelectBullet(0);
    Find<CEditUI>("bullet_x_eidt")->SetText(QStringLiteral("9"));
    panel->SaveBullet();
    ASSERT_NE(Bytes(panel->SetPath(3)), Bytes(FireKeySetPath(kDefaults, 3)));
    ASSERT_TRUE(panel->ResetGun(3));
    EXPECT_EQ(Bytes(panel->SetPath(3)), Bytes(FireKeySetPath(kDefaults, 3)));
    EXPECT_EQ(Text("bullet_x_eidt"), QString::number(ReadFireKeyShot(panel->SetPath(3), 0).x));

    const QByteArray before = Bytes(panel->SetPath(3));
    QFile text(folder + QStringLiteral("notes.shoot"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a set");
    text.close();
    EXPECT_EQ(panel->ImportGun(text.fileName()), CShootControlUI::ImportResult::NotASet);
    EXPECT_EQ(Bytes(panel->SetPath(3)), before) << "the set is kept";

    EXPECT_EQ(panel->ImportGun(FireKeySetPath(kDefaults, 1)),
              CShootControlUI::ImportResult::Imported);
    EXPECT_EQ(Bytes(panel->SetPath(3)), Bytes(FireKeySetPath(kDefaults, 1)));
    const QString exported = folder + QStringLiteral("out.shoot");
    ASSERT_TRUE(panel->ExportGun(exported));
    EXPECT_EQ(Bytes(exported), Bytes(panel->SetPath(3)));
    EXPECT_FALSE(panel->ExportGun(QString()));
}

TEST(ShootPattern, PathFollowsTheMoves) {
    const QList<FireKeyShot> shots = {
        {false, 2, false, 5, 0}, {true, 3, false, 4, 0}, {false, 0, true, 1, 0}};
    EXPECT_EQ(CShootPatternUI::Path(shots), (QList<QPoint>{{2, 5}, {-1, 9}, {-1, 8}}));
}

} // namespace
