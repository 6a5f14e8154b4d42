// Reading and writing whole JSON files, and tolerant member access.

#include "profile/AtomicFile.h"
#include "profile/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString WriteText(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

} // namespace

TEST(JsonFileRead, BrokenFilesReadAsNull) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray text;
    } cases[] = {
        {"empty.json", ""},
        {"blank.json", "  \n"},
        {"truncated.json", "{\"Device\": [ {\"LightInfo\": "},
        {"garbage.json", "\x01\x02not json"},
        {"deep.json", QByteArray(100000, '[')},
        // Read strictly: a second document and repeated keys are damage too.
        {"two documents.json", "{\"a\": 1}\n{\"a\": 2}"},
        {"trailing text.json", "{\"a\": 1} and more"},
        {"repeated key.json", "{\"a\": 1, \"a\": 2}"},
        {"single quotes.json", "{'a': 1}"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ReadJsonFile(WriteText(dir, QString::fromLatin1(c.name), c.text)).isNull())
            << c.name;
    EXPECT_TRUE(ReadJsonFile(dir.filePath(QStringLiteral("missing.json"))).isNull());
    // A folder cannot be read as a file.
    EXPECT_TRUE(ReadJsonFile(dir.path()).isNull());
}

// A pipe in a file's place (nobody writes to it) reads as null at once instead of
// holding the caller up; so does a link to it.
TEST(JsonFileRead, APipeInAFilesPlaceIsNotOpened) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("profile.Json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(ReadJsonFile(fifo).isNull());
    const QString link = dir.filePath(QStringLiteral("link.Json"));
    ASSERT_TRUE(QFile::link(fifo, link));
    EXPECT_TRUE(ReadJsonFile(link).isNull());
}

// Before a file is written anew, one that is there but is not a JSON object of at most
// its kind's size is kept aside; a good or missing file is left as it is.
TEST(JsonFileRead, ForAnUpdateADamagedFileIsKeptAside) {
    QTemporaryDir dir;
    const qint64 cap = 1024;
    const struct {
        const char* name;
        QByteArray text; // empty name of text: no file
        bool object;
        bool keptAside;
    } cases[] = {
        {"good.json", "{\"a\": 1}", true, false},
        {"missing.json", "", false, false},
        {"truncated.json", "{\"a\": ", false, true},
        {"array.json", "[1, 2]", false, true},
        {"big.json", "{\"a\": \"" + QByteArray(cap, 'x') + "\"}", false, true},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString path = dir.filePath(name);
        if (!c.text.isEmpty())
            WriteText(dir, name, c.text);
        const Json::Value document = ReadJsonFileForUpdate(path, cap);
        EXPECT_EQ(document.isObject(), c.object) << c.name;
        const QStringList copies =
            QDir(dir.path()).entryList({name + QStringLiteral(".damaged-*")}, QDir::Files);
        EXPECT_EQ(copies.size(), c.keptAside ? 1 : 0) << c.name;
        EXPECT_EQ(QFile::exists(path), !c.text.isEmpty() && !c.keptAside) << c.name;
        if (c.keptAside && copies.size() == 1) {
            QFile copy(dir.filePath(copies[0]));
            ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
            EXPECT_EQ(copy.readAll(), c.text) << c.name;
        }
    }
}

TEST(JsonFileRead, AcceptsByteOrderMarkAndUtf8) {
    QTemporaryDir dir;
    const QString path =
        WriteText(dir, QStringLiteral("bom.json"), "\xEF\xBB\xBF{\"profilename\": \"配置 1\"}");
    EXPECT_EQ(JsonText(ReadJsonFile(path)["profilename"]), QStringLiteral("配置 1"));
}

TEST(JsonFileWrite, IndentedWithLineEndAndRoundTrips) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.json"));
    Json::Value v(Json::objectValue);
    v["profilename"] = JsonString(QStringLiteral("配置"));
    v["Device"][0]["LightInfo"]["Red"] = 255;
    ASSERT_TRUE(WriteJsonFile(path, v));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.endsWith("}\n"));
    EXPECT_TRUE(text.contains("\n   \"Device\""));
    EXPECT_TRUE(text.contains("配置"));
    EXPECT_EQ(ReadJsonFile(path), v);
}

TEST(JsonFileWrite, FailureLeavesTheOldFileAndNoLitter) {
    QTemporaryDir dir;
    EXPECT_FALSE(WriteJsonFile(dir.filePath(QStringLiteral("no/such/folder/x.json")), 1));
    EXPECT_FALSE(WriteJsonFile(QString(), 1));

    // Replacing a file never leaves temporary files behind.
    const QString path = dir.filePath(QStringLiteral("p.json"));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(WriteJsonFile(path, i));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.json")});
    EXPECT_EQ(ReadJsonFile(path).asInt(), 4);
}

TEST(JsonFields, WrongTypesReadAsMissingWithoutThrowing) {
    const Json::Value doc = JsonFromBytes(R"({"Device": 5, "List": [1, -2, 3.7, true, "7", null],
                                              "Text": 12})");
    EXPECT_TRUE(JsonAt(JsonAt(doc, "Device"), 0).isNull());
    EXPECT_TRUE(JsonAt(JsonAt(doc, "Device"), "LightInfo").isNull());
    EXPECT_EQ(JsonCount(JsonAt(doc, "Device")), 0u);
    const Json::Value& list = JsonAt(doc, "List");
    EXPECT_EQ(JsonUInt(JsonAt(list, 0)), 1u);
    EXPECT_EQ(JsonInt(JsonAt(list, 1)), -2);
    EXPECT_EQ(JsonUInt(JsonAt(list, 1)), 0xFFFFFFFEu);
    EXPECT_EQ(JsonUInt(JsonAt(list, 2)), 3u);
    EXPECT_TRUE(JsonFlag(JsonAt(list, 3)));
    EXPECT_EQ(JsonUInt(JsonAt(list, 4), 9), 9u);
    EXPECT_EQ(JsonUInt(JsonAt(list, 99), 9), 9u);
    EXPECT_TRUE(JsonText(JsonAt(doc, "Text")).isEmpty());

    Json::Value writable = 5;
    JsonSlot(JsonSlot(writable, "Device"), 2) = 1;
    EXPECT_EQ(writable["Device"].size(), 3u);
}
