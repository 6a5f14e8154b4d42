// Where the data files live.

#include "profile/DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DataFolders, DeviceFoldersAreCreatedUnderTheProduct) {
    QTemporaryDir home;
    SetDataHomeOverride(home.path());
    const QString product = home.path() + QStringLiteral("/Dorezed A-20D Ivida/");
    EXPECT_EQ(ApplicationDataFolder(), product);
    const char* families[] = {"mouse", "keyboard", "MousePad", "HD"};
    for (int i = 0; i < 4; ++i) {
        const QString expected = product + QLatin1String(families[i]) + QLatin1Char('/');
        EXPECT_EQ(DeviceDataFolder(i), expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
    }
    EXPECT_TRUE(DeviceDataFolder(4).isEmpty());
    EXPECT_TRUE(DeviceDataFolder(-1).isEmpty());
    SetDataHomeOverride(QString());
    EXPECT_FALSE(DataHomeFolder().startsWith(home.path()));
}

TEST(DataFolders, DefaultDataBesideTheProgram) {
    EXPECT_EQ(DefaultDataFolder(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/DefaultData/"));
    SetDefaultDataFolderOverride(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData"));
    EXPECT_EQ(FactoryProfilePath(QStringLiteral("mouse")),
              QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/mouse.Json"));
    EXPECT_TRUE(QFileInfo::exists(FactoryProfilePath(QStringLiteral("HD"))));
    SetDefaultDataFolderOverride(QString());
}

TEST(DataFolders, TheOwnersFilesSitInTheProgramsConfigFolder) {
    QTemporaryDir home;
    SetConfigHomeOverride(home.path());
    EXPECT_EQ(ProgramConfigFolder(), home.path() + QStringLiteral("/tivrel/"));
    SetConfigHomeOverride(QString());
    EXPECT_FALSE(ConfigHomeFolder().startsWith(home.path()));
    EXPECT_TRUE(ProgramConfigFolder().endsWith(QStringLiteral("/tivrel/")));
}
