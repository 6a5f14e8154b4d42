// The small INI settings file: values found without regard to case, and a write
// that changes only its own keys and keeps the rest of the file.

#include "profile/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path() const { return dir.filePath(QStringLiteral("main.ini")); }
    void Write(const QByteArray& text) {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QByteArray Read() {
        QFile file(Path());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, SettingKeysKeepsEverythingElse) {
    Write("; the user's note\r\n[OTHER]\nFLAGS=9\n\n[skinimage]\nflags = "
          "0\nKEEP=me\n\n[LAST]\nX=1\n");
    IniFile ini(Path());
    ASSERT_TRUE(ini.SetValues(QStringLiteral("SKINIMAGE"),
                              {{QStringLiteral("FLAGS"), QStringLiteral("1")},
                               {QStringLiteral("IMAGE"), QStringLiteral("common/bg_ember.png")}}));
    EXPECT_EQ(Read(),
              QByteArray("; the user's note\n[OTHER]\nFLAGS=9\n\n[skinimage]\nFLAGS=1\nKEEP=me\n"
                         "IMAGE=common/bg_ember.png\n\n[LAST]\nX=1\n"));
    EXPECT_EQ(ini.Value(QStringLiteral("SkinImage"), QStringLiteral("flags")), QStringLiteral("1"));
    EXPECT_EQ(ini.Value(QStringLiteral("OTHER"), QStringLiteral("FLAGS")), QStringLiteral("9"));
    EXPECT_EQ(ini.Value(QStringLiteral("LAST"), QStringLiteral("Y"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST_F(IniFileTest, MissingFileAndSectionAreMade) {
    IniFile ini(Path());
    EXPECT_EQ(ini.Value(QStringLiteral("SKINIMAGE"), QStringLiteral("FLAGS")), QString());
    ASSERT_TRUE(
        ini.SetValue(QStringLiteral("SKINIMAGE"), QStringLiteral("FLAGS"), QStringLiteral("0")));
    ASSERT_TRUE(ini.SetValue(QStringLiteral("MORE"), QStringLiteral("A"), QStringLiteral("b=c")));
    EXPECT_EQ(Read(), QByteArray("[SKINIMAGE]\nFLAGS=0\n\n[MORE]\nA=b=c\n"));
    EXPECT_EQ(ini.Value(QStringLiteral("MORE"), QStringLiteral("A")), QStringLiteral("b=c"));
}

TEST_F(IniFileTest, RefusesLineBreaksAndIgnoresOversizedFiles) {
    IniFile ini(Path());
    EXPECT_FALSE(ini.SetValue(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("a\n[X]")));
    EXPECT_FALSE(QFile::exists(Path()));
    QByteArray big("[S]\nK=v\n");
    big.append(QByteArray(IniFile::kMaxBytes, ';'));
    Write(big);
    EXPECT_EQ(ini.Value(QStringLiteral("S"), QStringLiteral("K")), QString());
}

} // namespace
