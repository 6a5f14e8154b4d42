// The factory data files shipped in DefaultData, and the language texts they name.

#include "profile/CKeyboardProfiledata.h"
#include "profile/CMouseProfiledata.h"
#include "profile/DefaultLightTable.h"
#include "profile/HeadsetProfileData.h"
#include "profile/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

QString DataFile(const char* name) {
    return QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/") + QString::fromLatin1(name);
}

// Keys of a language file, or an empty set when the file is absent.
QSet<QString> LanguageKeys(const QString& path) {
    QSet<QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Text")
            keys.insert(xml.attributes().value(QStringLiteral("key")).toString());
    EXPECT_FALSE(xml.hasError()) << path.toStdString();
    return keys;
}

} // namespace

TEST(DefaultData, EveryFileParses) {
    const QStringList names =
        QDir(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData")).entryList(QDir::Files);
    EXPECT_EQ(names.size(), 14);
    for (const QString& name : names)
        EXPECT_FALSE(
            ReadJsonFile(QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/") + name).isNull())
            << name.toStdString();
}

TEST(DefaultData, MouseFactoryProfile) {
    CMouseProfiledata p;
    p.LoadSection(DataFile("mouse.Json"));
    const std::vector<KeyListEntry> keys = p.GetKeyList();
    const DWORD factory[11] = {0x100100, 0x100200, 0x100400, 0x101000, 0x100800, 0x130100,
                               0x130200, 0x130300, 0xA01B00, 0x169001, 0x147802};
    ASSERT_EQ(keys.size(), 11u);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(keys[i].factory.Packed(), factory[i]) << i;
        EXPECT_EQ(keys[i].current, keys[i].factory) << i;
    }
    const std::vector<DpiStage> stages = p.GetDpiStages();
    ASSERT_EQ(stages.size(), 7u);
    for (const DpiStage& s : stages) {
        EXPECT_GE(s.dpiX, 600);
        EXPECT_LE(s.dpiX, 7200);
        EXPECT_EQ(s.dpiX % 200, 0);
    }
    EXPECT_LT(p.GetActiveStage(), 7);
    const SystemStagesRecord r = p.GetSystemStages();
    EXPECT_LE(r.CableRateIndex(), 4);
    EXPECT_LE(r.ReceiverRateIndex(), 4);
    EXPECT_LT(p.GetLightInfo().mode, 12);
    EXPECT_EQ(p.GetLightList().size(), 15u);
}

TEST(DefaultData, OtherFactoryProfiles) {
    CKeyboardProfiledata k;
    k.LoadSection(DataFile("keyboard.Json"));
    const std::vector<KeyListEntry> keys = k.GetKeyList();
    ASSERT_EQ(keys.size(), 170u);
    EXPECT_EQ(keys[0].factory.Packed(), 0x200029u);  // Esc
    EXPECT_EQ(keys[16].factory.Packed(), 0xA01B00u); // GM
    EXPECT_EQ(keys[17].factory.Packed(), 0xA02400u);
    EXPECT_EQ(keys[105].factory.Packed(), 0x200100u); // LCtrl
    EXPECT_EQ(keys[110].factory.Packed(), 0xA00100u); // FN
    EXPECT_EQ(keys[124].factory.Packed(), 0xD0A205u); // M5
    EXPECT_EQ(keys[169].factory.Packed(), 0x200000u);
    EXPECT_EQ(k.GetCustomColors(k.GetCustomGroupIndex()).size(), 170u);

    // No per-light settings: they would be drawn over every effect the pad shows.
    CMouseProfiledata pad;
    pad.LoadSection(DataFile("MousePad.Json"));
    EXPECT_TRUE(pad.GetLightList().empty());
    EXPECT_LE(pad.GetLightInfo().mode, 8);

    HeadsetProfileData h;
    h.LoadSection(DataFile("HD.Json"));
    EXPECT_EQ(h.GetEqBands(1), (std::vector<int>{7, 11, 2, -3, -1, 4, 9, 12, 9, 5}));
    EXPECT_EQ(h.GetEqBands(5), std::vector<int>(10, 0));
    EXPECT_EQ(h.GetEqBands(12), (std::vector<int>{2, 1, -2, -4, -8, 4, 12, 16, 18, 15}));
    EXPECT_EQ(h.GetSystemSettings()[2], 5u);
}

TEST(DefaultData, LightEffectTables) {
    const struct {
        int family;
        int effects;
    } cases[] = {{0, 31}, {1, 12}, {2, 9}, {3, 9}};
    for (const auto& c : cases) {
        const DefaultLightTable t = ReadDefaultLightTable(DataFile("default_light.json"), c.family);
        EXPECT_TRUE(t.hasEffects);
        EXPECT_EQ(t.effectNames.size(), c.effects) << c.family;
        EXPECT_EQ(t.visible.size(), c.effects);
        EXPECT_EQ(t.codes.size(), c.effects);
        EXPECT_TRUE(t.hasAreas);
        EXPECT_FALSE(t.areaNames.isEmpty());
        EXPECT_EQ(QSet<int>(t.codes.begin(), t.codes.end()).size(), c.effects) << "codes differ";
    }
    EXPECT_FALSE(ReadDefaultLightTable(DataFile("default_light.json"), 4).hasEffects);
    EXPECT_FALSE(ReadDefaultLightTable(DataFile("missing.json"), 1).hasEffects);

    // The pad's page draws index 5 as its custom effect, 6 as the ring sweep and 7 as the
    // column sweep: the names must say the same.
    const DefaultLightTable pad = ReadDefaultLightTable(DataFile("default_light.json"), 2);
    EXPECT_EQ(pad.effectNames.mid(5, 3),
              (QStringList{"light_effect_custom", "light_effect_ring_sweep",
                           "light_effect_column_sweep"}));
    EXPECT_FALSE(pad.visible[5]);
}

TEST(DefaultData, FireKeySetsHaveThirtyShotsOfSixEvents) {
    for (int g = 0; g < 4; ++g) {
        const Json::Value set =
            ReadJsonFile(DataFile(QStringLiteral("ShootData_%1.Shoot").arg(g).toLatin1()));
        const Json::Value& events = set["Events"];
        ASSERT_EQ(events.size(), 180u) << g;
        for (Json::ArrayIndex b = 0; b < 30; ++b) {
            const auto e = [&](Json::ArrayIndex k) -> const Json::Value& {
                return events[6 * b + k];
            };
            EXPECT_EQ(e(0)["Action"].asString(), "down");
            EXPECT_EQ(e(0)["Type"].asInt(), 1);
            EXPECT_EQ(e(0)["Button"].asInt(), 1);
            EXPECT_EQ(e(0)["Delay"].asInt(), 10);
            EXPECT_EQ(e(1)["Action"].asString(), "up");
            EXPECT_EQ(e(2)["Type"].asInt(), 4);
            EXPECT_EQ(e(2)["Delay"].asInt(), 5);
            EXPECT_EQ(e(3)["Type"].asInt(), 5);
            EXPECT_GT(e(3)["Button"].asInt(), 0);
            EXPECT_LE(e(3)["Button"].asInt(), 255);
            EXPECT_GT(e(3)["Delay"].asInt(), 0);
            EXPECT_EQ(e(4)["Button"].asInt(), 0);
            EXPECT_EQ(e(5)["Button"].asInt(), 0);
            EXPECT_EQ(e(4)["Action"], e(2)["Action"]);
            EXPECT_EQ(e(5)["Action"], e(3)["Action"]);
        }
    }
}

TEST(DefaultData, ProgramSettingsFiles) {
    const Json::Value languages = ReadJsonFile(DataFile("Language.config"))["Language"];
    ASSERT_GE(languages.size(), 2u);
    QStringList files;
    for (const Json::Value& l : languages) {
        EXPECT_FALSE(JsonText(l["Language_name"]).isEmpty());
        EXPECT_TRUE(l["Language_ID"].isInt());
        files.append(JsonText(l["Language_file"]));
    }
    EXPECT_TRUE(files.contains(QStringLiteral("lan_en.xml")));
    EXPECT_TRUE(files.contains(QStringLiteral("lan_cn.xml")));

    const Json::Value audio = ReadJsonFile(DataFile("AudioFile.json"))["Device"]["AudioLightInfo"];
    EXPECT_LE(audio["nAudioStyle"].asUInt(), 3u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(audio[QStringLiteral("nStyleName%1").arg(i + 1).toStdString()].isString());
        for (const char* c : {"R", "G", "B"})
            EXPECT_LE(audio[QStringLiteral("nStyle%1%2").arg(QLatin1String(c)).arg(i).toStdString()]
                          .asUInt(),
                      9u);
    }

    const Json::Value frames = ReadJsonFile(DataFile("ScreenFrame.json"))["Frame"];
    ASSERT_GE(frames.size(), 1u);
    EXPECT_EQ(frames[0]["Pixel"].size(), 160u * 96u);
    EXPECT_TRUE(frames[0]["PenColor"].isMember("Red"));
    EXPECT_TRUE(frames[0]["BkGroundColor"].isMember("Blue"));
}

// Every language key the factory files name has a text in each language.
TEST(DefaultData, LanguageKeysHaveTexts) {
    QStringList named;
    const Json::Value lights = ReadJsonFile(DataFile("default_light.json"));
    for (const char* table : {"DefaultLightName", "AreaLightName"})
        for (const Json::Value& family : lights[table])
            for (const Json::Value& entry : family)
                named.append(JsonText(entry["LightName"]));
    for (const Json::Value& l : ReadJsonFile(DataFile("Language.config"))["Language"])
        named.append(JsonText(l["Language_text"]));
    ASSERT_GT(named.size(), 40);

    const QString folder = QStringLiteral(TIVREL_SOURCE_DIR "/skin/language/");
    for (const char* lang : {"en", "cn"}) {
        const QSet<QString> keys =
            LanguageKeys(folder + QStringLiteral("lan_%1_data.xml").arg(QLatin1String(lang))) +
            LanguageKeys(folder + QStringLiteral("lan_%1.xml").arg(QLatin1String(lang)));
        for (const QString& key : named)
            EXPECT_TRUE(keys.contains(key)) << lang << ": " << key.toStdString();
    }
}
