// The profile classes: sections, records, repair from the factory profile, and files.

#include "profile/CKeyboardProfiledata.h"
#include "profile/CMouseProfiledata.h"
#include "profile/HeadsetProfileData.h"
#include "profile/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Factory profile with a single Device section, which the tests treat as the repair source. Values
// they check later come from here: SelectItem 2 is read as the light mode, MultiColor 1 as
// colourful, Green 20 as green, and the two KeyList entries give a key list of size 2.
// DefaultAssignment 1048832 is 0x100100. Spellings such as ScorllPage are used exactly as the
// other test profiles use them.
constexpr char kFactory[] = R"({"profilename": "factory", "profileUUID": "f",
  "Device": [{
    "LightInfo": {"SelectItem": 2, "Light": 4, "Speed": 1, "Fx": 0, "MultiColor": 1,
                  "Red": 10, "Green": 20, "Blue": 30, "ZZCCLedMode": 0, "CustomGroup": 0,
                  "OldLedmode": 0},
    "KeyList": [{"Assignment": 1048832, "DefaultAssignment": 1048832},
                {"Assignment": 1049088, "DefaultAssignment": 1049088}],
    "DPIStages": {"StageActive": 1, "StageDPIs": [
        {"StageActive": 1, "StageXY": 0, "StageDPIX": 800, "StageDPIY": 800,
         "StageColorR": 255, "StageColorG": 0, "StageColorB": 0}]},
    "SystemStages": {"DoubleClickTime": 500, "MouseSpeed": 10, "PointerPrecision": 1,
                     "ScorllPage": 0, "WheelScorlllinse": 3, "ReportSelectItem": 3,
                     "Led_Status": 1},
    "ReportStages": {"StageActive": 3, "StageActive24G": 2}}]})";

// Each test gets its own temporary directory holding factory.Json. The profile path p.Json is only
// named here, not created, so LoadSection sees a missing file unless the test writes one first.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test before any path is built if the temporary directory could not be made.
        ASSERT_TRUE(dir.isValid());
        factoryPath = Write(QStringLiteral("factory.Json"), kFactory);
        profilePath = dir.filePath(QStringLiteral("p.Json"));
    }
    // Truncates and rewrites the whole file, then returns its path even when open failed; that
    // case is only recorded as a test failure. The QFile closes at scope end, so the bytes are on
    // disk before a profile reads them.
    QString Write(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // A template, so that every profile class with these three setters can use it. The factory
    // path must be set before LoadSection, because repair reads that file; index 0 selects
    // Device[0].
    template <class Profile> void Prepare(Profile& p) {
        p.SetDefaultProfilePath(factoryPath);
        p.SetProfilePath(profilePath);
        p.SetDeviceIndex(0);
    }
    QTemporaryDir dir;
    QString factoryPath;
    QString profilePath;
};

} // namespace

// Six kinds of bad input must all end with a section equal to the factory's Device[0], both in
// memory and on disk.
TEST_F(ProfileTest, MissingOrDamagedSectionIsCompletedFromFactoryAndWritten) {
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"missing", QByteArray()},
        {"no Device", R"({"profilename": "mine", "profileUUID": "u"})"},
        {"Device lacks index", R"({"profilename": "mine", "profileUUID": "u", "Device": []})"},
        {"Device not array", R"({"profilename": "mine", "profileUUID": "u", "Device": 3})"},
        {"section not object", R"({"profilename": "mine", "profileUUID": "u", "Device": [7]})"},
        {"unparsable", "{\"profilename\": "},
    };
    for (const auto& c : cases) {
        // Removes the repaired file left by the previous case, so each case starts from its own
        // input.
        QFile::remove(profilePath);
        // QByteArray() is null, so the "missing" case writes no file at all.
        if (!c.text.isNull())
            Write(QStringLiteral("p.Json"), c.text);
        CMouseProfiledata p;
        Prepare(p);
        const Json::Value& section = p.LoadSection(profilePath);
        ASSERT_TRUE(section.isObject()) << c.name;
        // Green 20 exists only in the factory profile, so this shows the section was taken from
        // it.
        EXPECT_EQ(p.GetLightInfo().green, 20) << c.name;
        const Json::Value stored = ReadJsonFile(profilePath);
        // The repaired section was also written back to p.Json, not only held in memory.
        EXPECT_EQ(stored["Device"][0], ReadJsonFile(factoryPath)["Device"][0]) << c.name;
        // Only cases whose text begins with the top-level profilename "mine" can keep it. The
        // missing and unparsable cases are not checked here.
        if (c.text.startsWith("{\"profilename\": \"mine\"")) {
            EXPECT_EQ(stored["profilename"].asString(), "mine") << c.name;
        }
    }
    // Only the unparsable file was kept aside, as it was.
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("p.Json.damaged-*")});
    // Across all six cases exactly one copy exists, from the unparsable text. Readable but
    // wrong-shaped files are repaired without a copy.
    ASSERT_EQ(copies.size(), 1);
    QFile copy(dir.filePath(copies.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The kept copy is byte for byte the text that failed to parse.
    EXPECT_EQ(copy.readAll(), "{\"profilename\": ");
}

// The first LoadSection sees no p.Json and fills the records from the valid factory file. Only
// after that are both sources made unreadable.
TEST_F(ProfileTest, UnreadableFilesGiveNullAndKeepRecords) {
    CMouseProfiledata p;
    Prepare(p);
    p.LoadSection(profilePath);
    const LightInfo before = p.GetLightInfo();
    // Neither the profile nor the factory file can be read: null section, no crash, no file.
    p.SetDefaultProfilePath(Write(QStringLiteral("bad.Json"), "not json"));
    // An unterminated array, so the profile itself cannot be parsed either.
    const QString other = Write(QStringLiteral("other.Json"), "[1, 2");
    EXPECT_TRUE(p.LoadSection(other).isNull());
    // A failed load leaves the light record as the earlier load set it.
    EXPECT_EQ(p.GetLightInfo(), before);
    // Unlike the light record, the key list is empty once there is no section.
    EXPECT_TRUE(p.GetKeyList().empty());
    // With no section there is nothing to write, so Save reports failure.
    EXPECT_FALSE(p.Save());
    // A directory path and an empty path give a null section as well.
    EXPECT_TRUE(p.LoadSection(dir.path()).isNull());
    EXPECT_TRUE(p.LoadSection(QString()).isNull());
}

// The profile has SystemStages without ReportSelectItem and without any ReportStages object.
TEST_F(ProfileTest, ReportRatesDefaultToZeroAndLedStatusIsNeverWritten) {
    Write(QStringLiteral("p.Json"), R"({"Device": [{"SystemStages": {
        "DoubleClickTime": 400, "MouseSpeed": 7, "PointerPrecision": 1, "ScorllPage": 1,
        "WheelScorlllinse": 5, "Led_Status": 9}}]})");
    CMouseProfiledata p;
    Prepare(p);
    p.LoadSection(profilePath);
    SystemStagesRecord r = p.GetSystemStages();
    // The rates are 0 rather than the factory's 3 and 2, so missing fields inside a present
    // section are not filled from the factory.
    EXPECT_EQ(r.CableRateIndex(), 0);
    EXPECT_EQ(r.ReceiverRateIndex(), 0);
    // MouseSpeed goes in the high 16 bits and DoubleClickTime in the low: 7 << 16 | 400 = 459152.
    EXPECT_EQ(r.words[0], 7u << 16 | 400u);
    EXPECT_EQ(r.LedStatus(), 9);

    r.SetCableRateIndex(2);
    r.SetReceiverRateIndex(4);
    r.SetLedStatus(77);
    r.SetMouseSpeed(12);
    p.SetSystemStages(r);
    ASSERT_TRUE(p.Save());
    const Json::Value section = ReadJsonFile(profilePath)["Device"][0];
    EXPECT_EQ(section["SystemStages"]["Led_Status"].asUInt(), 9u);
    EXPECT_EQ(section["SystemStages"]["MouseSpeed"].asUInt(), 12u);
    // The cable rate index 2 is stored both as SystemStages.ReportSelectItem and as
    // ReportStages.StageActive. The receiver index 4 goes to StageActive24G.
    EXPECT_EQ(section["SystemStages"]["ReportSelectItem"].asUInt(), 2u);
    EXPECT_EQ(section["ReportStages"]["StageActive"].asUInt(), 2u);
    EXPECT_EQ(section["ReportStages"]["StageActive24G"].asUInt(), 4u);

    CMouseProfiledata again;
    Prepare(again);
    again.LoadSection(profilePath);
    // A fresh object reads back the kept Led_Status 9 and the receiver index 4 that was written.
    EXPECT_EQ(again.GetSystemStages().LedStatus(), 9);
    EXPECT_EQ(again.GetSystemStages().ReceiverRateIndex(), 4);
}

TEST_F(ProfileTest, ShortKeyListAndAssignmentWrites) {
    // 7340289 is 0x700101. The second KeyList element is a string, not an object.
    Write(QStringLiteral("p.Json"), R"({"Device": [{"KeyList": [
        {"Assignment": 7340289, "DefaultAssignment": 1048832}, "junk"]}]})");
    CMouseProfiledata p;
    Prepare(p);
    p.LoadSection(profilePath);
    std::vector<KeyListEntry> keys = p.GetKeyList();
    ASSERT_EQ(keys.size(), 2u); // fewer than the mouse's eleven buttons: the rest have none
    // 0x700101 splits into type 0x70 in bits 16 to 23 and 0x01 in each of the two lower bytes.
    EXPECT_EQ(keys[0].current.type, 0x70);
    EXPECT_EQ(keys[0].current.p1, 0x01);
    EXPECT_EQ(keys[0].current.p2, 0x01);
    EXPECT_EQ(keys[0].factory.Packed(), 0x100100u);
    // The non-object element still gives an entry, with button 1 and a packed value of 0.
    EXPECT_EQ(keys[1].current.button, 1);
    EXPECT_EQ(keys[1].current.Packed(), 0u);

    keys[0].current = keys[0].factory;
    keys[0].factory = KeyAssignment::FromPacked(0, 0x130100); // never written over
    KeyListEntry added;
    added.current = KeyAssignment::FromPacked(2, 0x720200);
    added.factory = KeyAssignment::FromPacked(2, 0x100400);
    // A third entry beyond the file's two is written as a new object carrying both fields.
    keys.push_back(added);
    p.SetKeyList(keys);
    ASSERT_TRUE(p.Save());
    const Json::Value list = ReadJsonFile(profilePath)["Device"][0]["KeyList"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["Assignment"].asUInt(), 0x100100u);
    EXPECT_EQ(list[0]["DefaultAssignment"].asUInt(), 0x100100u);
    EXPECT_EQ(list[2]["Assignment"].asUInt(), 0x720200u);
    EXPECT_EQ(list[2]["DefaultAssignment"].asUInt(), 0x100400u);
}

// A scratch section is loaded from a second file next to the current section. Edits and
// SaveScratchTo go only to that file, and its other top-level fields survive.
TEST_F(ProfileTest, ScratchSectionEditsAnotherProfile) {
    const QString other = Write(QStringLiteral("o.Json"), R"({"profilename": "o",
        "Device": [{"KeyList": [{"Assignment": 1, "DefaultAssignment": 1}]}]})");
    CMouseProfiledata p;
    Prepare(p);
    // p.Json is missing, so the current section comes from the factory, with two keys.
    p.LoadSection(profilePath);
    p.LoadScratchSection(other);
    std::vector<KeyListEntry> keys = p.GetScratchKeyList();
    ASSERT_EQ(keys.size(), 1u);
    keys[0].current = KeyAssignment::FromPacked(0, 0xA00000);
    p.SetScratchKeyList(keys);
    ASSERT_TRUE(p.SaveScratchTo(other));
    const Json::Value doc = ReadJsonFile(other);
    EXPECT_EQ(doc["profilename"].asString(), "o");
    EXPECT_EQ(doc["Device"][0]["KeyList"][0]["Assignment"].asUInt(), 0xA00000u);
    // Still the factory's two keys, not the one key of the scratch file.
    EXPECT_EQ(p.GetKeyList().size(), 2u); // the current section is untouched
}

TEST_F(ProfileTest, LightRecordsReadWriteAndKeepWhenMissing) {
    CMouseProfiledata p;
    Prepare(p);
    p.LoadSection(profilePath);
    LightInfo info = p.GetLightInfo();
    // Read from the factory's SelectItem 2 and MultiColor 1.
    EXPECT_EQ(info.mode, 2);
    EXPECT_EQ(info.colourful, 1);
    info.zzccLedMode = 5;
    info.customGroup = 3;
    info.oldLedMode = 9;
    info.unused8[0] = 99; // not stored
    // ToWords gives the packed word form that SetLightInfoWords takes.
    p.SetLightInfoWords(info.ToWords());
    ASSERT_TRUE(p.Save());
    const Json::Value stored = ReadJsonFile(profilePath)["Device"][0]["LightInfo"];
    EXPECT_EQ(stored["ZZCCLedMode"].asUInt(), 5u);
    EXPECT_EQ(stored["OldLedmode"].asUInt(), 9u);
    // 11 is the number of fields in the factory LightInfo, so no key was added for unused8.
    EXPECT_EQ(stored.size(), 11u);

    AudioLightInfo audio;
    audio.fgGreen = 200;
    audio.sevenColorFlags = 1;
    // This round trip is only checked in memory; no JSON key for audio lighting is tested.
    p.SetAudioLightInfo(audio);
    EXPECT_EQ(p.GetAudioLightInfo(), audio);

    // A profile without lighting keeps the records the page had.
    Write(QStringLiteral("plain.Json"), R"({"Device": [{"KeyList": []}]})");
    // This section has no LightInfo, and both records keep the values set above.
    p.LoadSection(dir.filePath(QStringLiteral("plain.Json")));
    EXPECT_EQ(p.GetLightInfo().zzccLedMode, 5);
    EXPECT_EQ(p.GetAudioLightInfo().fgGreen, 200);
}

TEST_F(ProfileTest, LightListMarksNullEntries) {
    // The second LightList element is JSON null.
    Write(QStringLiteral("p.Json"), R"({"Device": [{"LightList": [
        {"LEDREGMode": 2, "LEDBrightness": 3, "LEDSpeed": 1, "LEDDirection": 5,
         "LEDMultiColor": 0, "red": 1, "green": 2, "blue": 3}, null]}]})");
    CMouseProfiledata p;
    Prepare(p);
    p.LoadSection(profilePath);
    const std::vector<LedSettingRecord> lights = p.GetLightList();
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].mode, 2);
    // LEDDirection 5 is read as 1.
    EXPECT_EQ(lights[0].direction, 1); // a flag
    EXPECT_EQ(lights[0].blue, 3);
    EXPECT_EQ(lights[0].present, 1);
    // The null element gives a default-constructed record.
    EXPECT_EQ(lights[1], LedSettingRecord{});
}

TEST_F(ProfileTest, DpiStagesMergeOverTheCache) {
    CMouseProfiledata p;
    Prepare(p);
    // Eight stages with StageActive 4.
    Write(QStringLiteral("seven.Json"), R"({"Device": [{"DPIStages": {"StageActive": 4,
        "StageDPIs": [{"StageDPIX": 100}, {"StageDPIX": 200}, {"StageDPIX": 300},
                      {"StageDPIX": 400}, {"StageDPIX": 500}, {"StageDPIX": 600},
                      {"StageDPIX": 700}, {"StageDPIX": 800}]}}]})");
    p.LoadSection(dir.filePath(QStringLiteral("seven.Json")));
    // The eighth stage, 800, is dropped.
    EXPECT_EQ(p.GetDpiStages().size(), 7u); // at most seven
    EXPECT_EQ(p.GetActiveStage(), 4);
    // two.Json has no StageActive and only two stages.
    Write(QStringLiteral("two.Json"), R"({"Device": [{"DPIStages": {
        "StageDPIs": [{"StageDPIX": 1600, "StageDPIY": 1200, "StageActive": 1,
                       "StageColorB": 255}, {"StageDPIX": 65536}]}}]})");
    // This load overwrites stages 0 and 1. Stages 2 to 6 and the active stage 4 stay from
    // seven.Json.
    p.LoadSection(dir.filePath(QStringLiteral("two.Json")));
    const std::vector<DpiStage> stages = p.GetDpiStages();
    ASSERT_EQ(stages.size(), 7u);
    EXPECT_EQ(stages[0].dpiX, 1600);
    EXPECT_EQ(stages[0].dpiY, 1200);
    EXPECT_EQ(stages[0].blue, 255);
    // 65536 is 0x10000, whose low 16 bits are 0.
    EXPECT_EQ(stages[1].dpiX, 0); // cut to 16 bits
    EXPECT_EQ(stages[2].dpiX, 300);
    EXPECT_EQ(stages[6].dpiX, 700);
    EXPECT_EQ(p.GetActiveStage(), 4);

    // Only three stages are kept, and the third (300 from seven.Json) gets red 9.
    std::vector<DpiStage> edited(stages.begin(), stages.begin() + 3);
    edited[2].red = 9;
    p.SetDpiStages(edited);
    p.SetActiveStage(2);
    // Saves into two.Json, which now holds the merged stages.
    p.SetProfilePath(dir.filePath(QStringLiteral("two.Json")));
    ASSERT_TRUE(p.Save());
    const Json::Value saved = ReadJsonFile(p.GetProfilePath())["Device"][0]["DPIStages"];
    EXPECT_EQ(saved["StageActive"].asUInt(), 2u);
    // The saved list has the three stages given, not the seven from the cache.
    EXPECT_EQ(saved["StageDPIs"].size(), 3u);
    EXPECT_EQ(saved["StageDPIs"][2]["StageColorR"].asUInt(), 9u);
    // Stage 2 came from seven.Json, which had no StageDPIY, so 0 is written.
    EXPECT_EQ(saved["StageDPIs"][2]["StageDPIY"].asUInt(), 0u);
}

// SetDeviceIndex is not called, yet the values below come from Device[0].
TEST_F(ProfileTest, KeyboardRecords) {
    Write(QStringLiteral("k.Json"), R"({"Device": [{
        "SystemStages": {"Repeat": 1, "RepeatDelay": 2, "Key6Flag": 3, "PollingRate": 4,
                         "WFlag": 5, "WinFlag": 6},
        "CustomLightMode": {"LightColorInfo": [[{"Red": 1, "Green": 2, "Blue": 3, "Alpha": 4}]]}}]})");
    CKeyboardProfiledata k;
    k.SetDefaultProfilePath(factoryPath);
    k.SetProfilePath(dir.filePath(QStringLiteral("k.Json")));
    k.LoadSection(k.GetProfilePath());
    const KeyboardSystemRecord r = k.GetSystemStages();
    // Repeat is in the low half and RepeatDelay in the high half: 2 << 16 | 1.
    EXPECT_EQ(r.words[0], 2u << 16 | 1u);
    EXPECT_EQ(r.words[1], 4u << 16 | 3u);
    EXPECT_EQ(r.words[2], 6u << 16 | 5u);
    // The file stores neither a group index nor an interval, so both read 0.
    EXPECT_EQ(k.GetCustomGroupIndex(), 0);
    EXPECT_EQ(k.GetFrameIntervalTime(), 0);
    ASSERT_EQ(k.GetCustomColors(0).size(), 1u);
    // Group 0 is LightColorInfo[0], and its single colour keeps all four channels.
    EXPECT_EQ(k.GetCustomColors(0)[0], (KeyColor{1, 2, 3, 4}));
    EXPECT_TRUE(k.GetCustomColors(2).empty());

    // Writing a group that is not stored creates every key object of it.
    k.SetCustomColors(2, std::vector<KeyColor>(170, KeyColor{9, 8, 7, 255}));
    k.SetCustomGroupIndex(2);
    k.SetFrameIntervalTime(120);
    ASSERT_TRUE(k.Save());
    CKeyboardProfiledata again;
    // Only the profile path is given to this object; the values below come from the file k.Json.
    again.LoadSection(k.GetProfilePath());
    ASSERT_EQ(again.GetCustomColors(2).size(), 170u);
    EXPECT_EQ(again.GetCustomColors(2)[169], (KeyColor{9, 8, 7, 255}));
    // Writing group 2 leaves group 1 with no colours.
    EXPECT_TRUE(again.GetCustomColors(1).empty());
    EXPECT_EQ(again.GetCustomGroupIndex(), 2);
    EXPECT_EQ(again.GetFrameIntervalTime(), 120);
}

TEST_F(ProfileTest, HeadsetPresets) {
    Write(QStringLiteral("h.Json"), R"({"Device": [{
        "SystemSetStages": {"MagicEnable": 1, "MagicType": 2, "EqType": 13},
        "EQHzValueInfo": [[], [{"value": 7}, {"value": -3}], [{"value": 5}]]}]})");
    HeadsetProfileData h;
    h.SetProfilePath(dir.filePath(QStringLiteral("h.Json")));
    h.LoadSection(h.GetProfilePath());
    // s[0] is MagicEnable, s[1] is MagicType and s[2] is EqType; fields missing from the file,
    // such as s[7], are 0.
    const std::array<DWORD, 8> s = h.GetSystemSettings();
    EXPECT_EQ(s[0], 1u);
    EXPECT_EQ(s[2], 13u);
    EXPECT_EQ(s[7], 0u);

    // EQHzValueInfo[1] holds 7 and -3 and is padded with zeros to ten bands.
    const std::vector<int> row1 = {7, -3, 0, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        int preset;
        std::vector<int> bands;
    } cases[] = {{1, row1}, {0, row1}, {14, row1}, {2, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0}}, {13, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(h.GetEqBands(c.preset), c.bands) << c.preset;

    const Json::Value before = h.Section();
    h.SetEqBands(13, std::vector<int>(10, 4));
    EXPECT_EQ(h.Section(), before); // the user preset has no fixed row

    h.SetEqBands(12, {1, 2, 3, 4, 5, 6, 7, 8, 9, -10});
    h.SetCustomEqNames({QStringLiteral("A"), QStringLiteral("低音")});
    h.SetCustomEqBands(0, std::vector<int>(10, 1));
    h.SetCustomEqBands(1, std::vector<int>(10, 2));
    ASSERT_TRUE(h.Save());
    HeadsetProfileData again;
    again.LoadSection(h.GetProfilePath());
    EXPECT_EQ(again.GetEqBands(12), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, -10}));
    EXPECT_EQ(again.GetCustomEqNames(), (QStringList{QStringLiteral("A"), QStringLiteral("低音")}));
    // Removing preset 0 moves the second name and its bands to index 0 and leaves index 1 empty.
    again.RemoveCustomEqPreset(0);
    EXPECT_EQ(again.GetCustomEqNames(), QStringList{QStringLiteral("低音")});
    EXPECT_EQ(again.GetCustomEqBands(0), std::vector<int>(10, 2));
    EXPECT_TRUE(again.GetCustomEqBands(1).empty());
}

TEST_F(ProfileTest, IdsOutsideTheFolderReadAndWriteNothing) {
    const QString inner = dir.filePath(QStringLiteral("data/mouse/"));
    ASSERT_TRUE(QDir().mkpath(inner));
    const QString outside = dir.filePath(QStringLiteral("x.Json"));
    Write(QStringLiteral("x.Json"), R"({"Device": [{"LightInfo": {"Red": 77}}]})");
    // Snapshot of the outside file, compared after the refused ids.
    const QByteArray outsideBefore = [&] {
        QFile f(outside);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    CMouseProfiledata p;
    p.SetDefaultProfilePath(factoryPath);
    // Each id is refused, the profile path stays empty, and loading or saving through it does
    // nothing.
    for (const char* id : {"../../x", "../x", "/etc/x", ".."}) {
        EXPECT_FALSE(p.SetProfileFile(inner, QString::fromLatin1(id))) << id;
        EXPECT_TRUE(p.GetProfilePath().isEmpty());
        EXPECT_TRUE(p.LoadSection(p.GetProfilePath()).isNull());
        EXPECT_FALSE(p.Save());
    }
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), outsideBefore);
    // No file was created inside the folder either.
    EXPECT_TRUE(QDir(inner).entryList(QDir::Files).isEmpty());

    EXPECT_TRUE(p.SetProfileFile(inner, QStringLiteral("2024_01_01_00_00_00_000")));
    EXPECT_EQ(p.GetProfilePath(), inner + QStringLiteral("2024_01_01_00_00_00_000.Json"));
}

TEST_F(ProfileTest, CustomEffectsFromTheLightConfiguration) {
    // The configuration's folder, with a trailing slash, is where the .light files are looked up.
    const QString folder = dir.path() + QLatin1Char('/');
    // LightInfo holds one list per device index. The list at index 1 has a plain id and
    // "../outside".
    Write(QStringLiteral("kavro_light.config"), R"({"LightInfo": [
        [{"LightName": "kb", "Guid": "k1"}],
        [{"LightName": "eins", "Guid": "2024_01_01_00_00_00_001"},
         {"LightName": "evil", "Guid": "../outside"}]]})");
    Write(QStringLiteral("2024_01_01_00_00_00_001.light"), R"({"LEDEffectList": [
        {"LEDREGMode": 4, "LEDBrightness": 3, "red": 255, "Time": 1500, "Cyle": 70000},
        {"LEDREGMode": 5}]})");
    QDir().mkpath(folder + QStringLiteral("sub"));
    Write(QStringLiteral("outside.light"), R"({"LEDEffectList": [{"LEDREGMode": 1}]})");

    CMouseProfiledata p;
    // Selects the LightInfo list at index 1 for LoadCustomEffectSteps. CustomEffectNames instead
    // takes the index as its argument.
    p.SetDeviceIndex(1);
    p.SetLightConfigPath(folder + QStringLiteral("kavro_light.config"));
    p.LoadLightConfig();
    EXPECT_EQ(p.CustomEffectNames(1),
              (QStringList{QStringLiteral("eins"), QStringLiteral("evil")}));
    EXPECT_EQ(p.CustomEffectNames(0), QStringList{QStringLiteral("kb")});
    EXPECT_TRUE(p.CustomEffectNames(3).isEmpty());

    // Entry 0 of the device-1 list names the .light file written above; both of its LEDEffectList
    // steps are read.
    const std::vector<LedEffectStep> steps = p.LoadCustomEffectSteps(0);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].mode, 4);
    EXPECT_EQ(steps[0].red, 255);
    EXPECT_EQ(steps[0].time, 1500u);
    // Cyle 70000 is above 16 bits and is kept whole.
    EXPECT_EQ(steps[0].cycle, 70000u);
    EXPECT_EQ(steps[1].mode, 5);
    EXPECT_TRUE(p.LoadCustomEffectSteps(1).empty()); // "../outside" is not a plain name
    // Index 5 is beyond the list's two entries.
    EXPECT_TRUE(p.LoadCustomEffectSteps(5).empty());
}
