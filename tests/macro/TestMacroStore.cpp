// The macro index and files: names, limits, import and export, and unsafe Guids.

#include "macro/MacroFile.h"
#include "macro/MacroStore.h"
#include "profile/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MacroStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("data/mouse/"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    QString Write(const QString& path, const QByteArray& text) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // A macro file with n key presses.
    static QByteArray EventsFile(int n) {
        Json::Value events(Json::arrayValue);
        for (int i = 0; i < n; ++i) {
            MacroEvent e;
            e.down = i % 2 == 0;
            e.type = 10;
            e.button = 0x04;
            e.delay = 20;
            events.append(e.ToJson());
        }
        Json::Value doc(Json::objectValue);
        doc["Events"] = events;
        return JsonToBytes(doc);
    }
    QTemporaryDir root;
    QString folder;
};

} // namespace

TEST(MacroNames, NewNameTakesFirstFreeIgnoringCase) {
    EXPECT_EQ(MacroStore::NewName({}), QStringLiteral("macro_1"));
    EXPECT_EQ(MacroStore::NewName({QStringLiteral("Macro_1"), QStringLiteral("macro_3")}),
              QStringLiteral("macro_2"));
    EXPECT_EQ(MacroStore::NewName({QStringLiteral("MACRO_1"), QStringLiteral("macro_2")}),
              QStringLiteral("macro_3"));
}

TEST(MacroNames, ImportNameAppendsCounterPerClash) {
    const QString src = QStringLiteral("/somewhere/x.mac");
    EXPECT_EQ(MacroStore::ImportName(src, {}), QStringLiteral("x"));
    EXPECT_EQ(MacroStore::ImportName(src, {QStringLiteral("X")}), QStringLiteral("x_1"));
    EXPECT_EQ(MacroStore::ImportName(src, {QStringLiteral("x"), QStringLiteral("x_1")}),
              QStringLiteral("x_1_2"));
}

TEST_F(MacroStoreTest, IndexAppendRenameRemove) {
    MacroStore store(folder);
    EXPECT_TRUE(store.LoadIndex().isEmpty()); // no index yet
    const QString a = store.AppendEntry(QStringLiteral("macro_1"));
    const QString b = store.AppendEntry(QStringLiteral("宏"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b); // made within the same millisecond, still distinct
    EXPECT_EQ(store.Names(), (QStringList{QStringLiteral("macro_1"), QStringLiteral("宏")}));

    ASSERT_EQ(store.SaveMacro(a, QStringLiteral("macro_1"), {MacroEvent{true, 4, 10, 30}}),
              MacroStore::SaveStatus::Saved);
    EXPECT_TRUE(QFile::exists(folder + a + QStringLiteral(".mac")));
    const Json::Value file = ReadJsonFile(folder + a + QStringLiteral(".mac"));
    EXPECT_EQ(file["Version"].asInt(), 64);
    EXPECT_EQ(file["Guid"].asString(), a.toStdString());
    EXPECT_EQ(file["Events"][0]["Delay"].asString(), "30");
    EXPECT_EQ(file["Events"][0]["Action"].asString(), "down");

    ASSERT_TRUE(store.RenameEntry(1, QStringLiteral("renamed")));
    EXPECT_EQ(store.LoadIndex()[1], (MacroIndexEntry{QStringLiteral("renamed"), b}));
    ASSERT_TRUE(store.RemoveEntry(0));
    EXPECT_FALSE(QFile::exists(folder + a + QStringLiteral(".mac")));
    EXPECT_EQ(store.Count(), 1);
    EXPECT_FALSE(store.RemoveEntry(3));
}

// A damaged index loses no macro: they are found from their own files, oldest first,
// and the next change writes a new index after the old one is kept aside.
TEST_F(MacroStoreTest, ADamagedIndexIsKeptAndTheMacrosFoundAgain) {
    MacroStore store(folder);
    const QString a = store.AppendEntry(QStringLiteral("first"));
    const QString b = store.AppendEntry(QStringLiteral("second"));
    ASSERT_EQ(store.SaveMacro(a, QStringLiteral("first"), {MacroEvent{true, 4, 10, 30}}),
              MacroStore::SaveStatus::Saved);
    ASSERT_EQ(store.SaveMacro(b, QStringLiteral("second"), {MacroEvent{true, 5, 10, 30}}),
              MacroStore::SaveStatus::Saved);
    Write(store.IndexPath(), "{\"MacroInfo\": [ {\"MacroName\": \"fir");

    const QList<MacroIndexEntry> found = {{QStringLiteral("first"), a},
                                          {QStringLiteral("second"), b}};
    EXPECT_EQ(store.LoadIndex(), found);
    const QString c = store.AppendEntry(QStringLiteral("third"));
    ASSERT_FALSE(c.isEmpty());
    const QList<MacroIndexEntry> now = found + QList<MacroIndexEntry>{{QStringLiteral("third"), c}};
    EXPECT_EQ(store.LoadIndex(), now);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("macro.config.damaged-*")}).size(), 1);
}

TEST_F(MacroStoreTest, EventsReadTolerantly) {
    MacroStore store(folder);
    const QString guid = QStringLiteral("2024_01_01_00_00_00_001");
    Write(folder + guid + QStringLiteral(".mac"), R"({"Events": [
        {"Action": "down", "Button": 4, "Type": 10, "Delay": "70000"},
        {"Action": "DOWN", "Button": "17x", "Type": 9, "Delay": 0},
        {"Action": "up", "Button": 1, "Type": 1, "Delay": " 25ms"},
        {"Type": 2, "Delay": "-5"},
        7]})");
    const QList<MacroEvent> events = store.LoadEvents(guid);
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(events[0].delay, 70000);
    EXPECT_EQ(events[0].ShownDelay(), 65535);
    EXPECT_FALSE(events[1].down); // only "down" presses
    EXPECT_EQ(events[1].button, 17);
    EXPECT_EQ(events[1].ShownDelay(), 0);
    EXPECT_EQ(events[2].ShownDelay(), 25);
    EXPECT_EQ(events[3].type, 2);
    EXPECT_EQ(events[3].delay, 0);
    EXPECT_EQ(events[4], MacroEvent{});
    EXPECT_TRUE(store.LoadEvents(QStringLiteral("2024_missing")).isEmpty());
}

TEST_F(MacroStoreTest, SaveRefusesMoreThan250Events) {
    MacroStore store(folder);
    const QString guid = store.AppendEntry(QStringLiteral("m"));
    EXPECT_EQ(store.SaveMacro(guid, QStringLiteral("m"), QList<MacroEvent>(251)),
              MacroStore::SaveStatus::TooManyEvents);
    EXPECT_FALSE(QFile::exists(folder + guid + QStringLiteral(".mac")));
    EXPECT_EQ(store.SaveMacro(guid, QStringLiteral("m"), QList<MacroEvent>(250)),
              MacroStore::SaveStatus::Saved);
    EXPECT_EQ(store.LoadEvents(guid).size(), 250);
}

TEST_F(MacroStoreTest, ImportRules) {
    MacroStore store(folder);
    const QString x = Write(root.filePath(QStringLiteral("x.mac")), EventsFile(250));
    for (const char* expected : {"x", "x_1", "x_1_2"}) {
        const MacroStore::ImportResult r = store.Import(x);
        ASSERT_EQ(r.status, MacroStore::ImportStatus::Imported);
        EXPECT_EQ(r.name, QString::fromLatin1(expected));
        EXPECT_EQ(store.LoadIndex()[r.index].guid, r.guid);
        EXPECT_EQ(store.LoadEvents(r.guid).size(), 250);
    }
    const QString big = Write(root.filePath(QStringLiteral("big.mac")), EventsFile(251));
    EXPECT_EQ(store.Import(big).status, MacroStore::ImportStatus::TooManyEvents);
    EXPECT_EQ(store.Import(root.filePath(QStringLiteral("none.mac"))).status,
              MacroStore::ImportStatus::Unreadable);
    EXPECT_EQ(store.Count(), 3);

    // A file that does not parse is still taken, as a macro without actions.
    const QString junk = Write(root.filePath(QStringLiteral("junk.mac")), "not json");
    const MacroStore::ImportResult r = store.Import(junk);
    ASSERT_EQ(r.status, MacroStore::ImportStatus::Imported);
    EXPECT_TRUE(store.LoadEvents(r.guid).isEmpty());

    const QString out = root.filePath(QStringLiteral("out.mac"));
    ASSERT_TRUE(store.Export(store.LoadIndex()[0].guid, out));
    EXPECT_EQ(ReadJsonFile(out), JsonFromBytes(EventsFile(250)));
}

TEST_F(MacroStoreTest, ImportStopsAtFiftyMacros) {
    MacroStore store(folder);
    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE(store.AppendEntry(QStringLiteral("m%1").arg(i)).isEmpty());
    QSet<QString> guids;
    for (const MacroIndexEntry& e : store.LoadIndex())
        guids.insert(e.guid);
    EXPECT_EQ(guids.size(), 50);
    const QString x = Write(root.filePath(QStringLiteral("x.mac")), EventsFile(1));
    EXPECT_EQ(store.Import(x).status, MacroStore::ImportStatus::TooManyMacros);
    EXPECT_EQ(store.Count(), 50);
}

TEST_F(MacroStoreTest, GuidsOutsideTheFolderReadAndWriteNothing) {
    // Victims one and two levels above the device folder.
    const QString near = Write(root.filePath(QStringLiteral("data/x.mac")), EventsFile(3));
    const QString far = Write(root.filePath(QStringLiteral("x.mac")), EventsFile(3));
    Write(folder + QStringLiteral("macro.config"), R"({"MacroInfo": [
        {"MacroName": "a", "Guid": "../../x"}, {"MacroName": "b", "Guid": "../x"},
        {"MacroName": "c", "Guid": "/tmp/x"}]})");
    MacroStore store(folder);
    const QList<MacroIndexEntry> entries = store.LoadIndex();
    ASSERT_EQ(entries.size(), 3); // positions stay, bindings refer to them
    for (const MacroIndexEntry& e : entries) {
        EXPECT_TRUE(store.MacroPath(e.guid).isEmpty());
        EXPECT_TRUE(store.LoadEvents(e.guid).isEmpty());
        EXPECT_EQ(store.SaveMacro(e.guid, e.name, QList<MacroEvent>(2)),
                  MacroStore::SaveStatus::BadGuid);
        EXPECT_FALSE(store.Export(e.guid, root.filePath(QStringLiteral("out.mac"))));
    }
    const DeviceMemoryImage::Result image = store.BuildImage({0, 1}, 1024);
    EXPECT_EQ(image.overflow, 0);
    EXPECT_EQ(image.bytes.size(), 16 + 12); // two empty macros
    ASSERT_TRUE(store.RemoveEntry(0));
    ASSERT_TRUE(store.RemoveEntry(0));
    EXPECT_EQ(ReadJsonFile(near), JsonFromBytes(EventsFile(3)));
    EXPECT_EQ(ReadJsonFile(far), JsonFromBytes(EventsFile(3)));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("out.mac"))));
}

TEST_F(MacroStoreTest, ImageOfMacrosByIndex) {
    MacroStore store(folder);
    EXPECT_EQ(store.BuildImage({0}, 128).bytes.size(), 0); // no index: nothing to write
    const QString a = store.AppendEntry(QStringLiteral("a"));
    const QString b = store.AppendEntry(QStringLiteral("b"));
    store.SaveMacro(a, QStringLiteral("a"), QList<MacroEvent>(3, MacroEvent{true, 4, 10, 300}));
    store.SaveMacro(b, QStringLiteral("b"), QList<MacroEvent>(5));
    EXPECT_EQ(store.BuildImage({}, 128).bytes.size(), 0);

    const DeviceMemoryImage::Result image = store.BuildImage({0, 1}, 128);
    ASSERT_EQ(image.overflow, 0);
    ASSERT_EQ(image.bytes.size(), 60);
    const auto byte = [&](int i) { return static_cast<unsigned char>(image.bytes[i]); };
    EXPECT_EQ(byte(16), 20);
    EXPECT_EQ(byte(18), 36);
    EXPECT_EQ(byte(20), 3);
    EXPECT_EQ(byte(24), 300 & 0xFF);
    EXPECT_EQ(byte(25), 300 >> 8);
    EXPECT_EQ(byte(26), 0x8A);
    EXPECT_EQ(byte(27), 4);
    EXPECT_EQ(byte(36), 5);

    // Three more actions make 72 bytes: 8 over a 64-byte memory are 2 events to remove.
    store.SaveMacro(a, QStringLiteral("a"), QList<MacroEvent>(6));
    EXPECT_EQ(store.BuildImage({0, 1}, 64).overflow, 2);
}
