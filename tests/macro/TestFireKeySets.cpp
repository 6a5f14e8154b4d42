// Fire-key set files: a shot's six events as written, the limits of moves and pauses,
// and what counts as a set when a file is imported or loaded.

#include "macro/FireKeySets.h"
#include "profile/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

#include <gtest/gtest.h>

namespace {

const QString kFactory = QStringLiteral(TIVREL_SOURCE_DIR "/DefaultData/ShootData_1.Shoot");

class FireKeySetFiles : public ::testing::Test {
protected:
    QString Copy() {
        const QString path = dir.filePath(QStringLiteral("ShootData_1.Shoot"));
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(kFactory, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    QString Write(const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("other.shoot"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(FireKeySetFiles, AShotWritesItsSixEvents) {
    const QString path = Copy();
    const Json::Value before = ReadJsonFile(path)["Events"];
    ASSERT_TRUE(WriteFireKeyShot(path, 2, {true, 3, false, 4, 70}));
    const Json::Value events = ReadJsonFile(path)["Events"];
    ASSERT_EQ(events.size(), 180u);
    const auto expect = [&](int i, const char* action, int button, int delay, int type) {
        const Json::Value& e = events[static_cast<Json::ArrayIndex>(i)];
        EXPECT_EQ(e["Action"].asString(), action) << i;
        EXPECT_EQ(e["Button"].asInt(), button) << i;
        EXPECT_EQ(e["Delay"].asInt(), delay) << i;
        EXPECT_EQ(e["Type"].asInt(), type) << i;
    };
    expect(12, "down", 1, 10, 1);
    expect(13, "up", 1, 0, 1);
    expect(14, "down", 3, 5, 4);
    expect(15, "up", 4, 70, 5);
    expect(16, "down", 0, 0, 4);
    expect(17, "up", 0, 0, 5);
    EXPECT_EQ(events[11], before[11]) << "other shots stay";
    EXPECT_EQ(events[18], before[18]);
    EXPECT_EQ(ReadFireKeyShot(path, 2), (FireKeyShot{true, 3, false, 4, 70}));

    // A move is one byte and a pause 16 bits on the mouse.
    ASSERT_TRUE(WriteFireKeyShot(path, 29, {false, 300, true, 256, 70000}));
    EXPECT_EQ(ReadFireKeyShot(path, 29), (FireKeyShot{false, 255, true, 255, 65535}));
    EXPECT_FALSE(WriteFireKeyShot(path, 30, {}));
    EXPECT_TRUE(IsFireKeySetFile(path));
}

// A shot written into a set file that cannot be read starts a new file; the old one
// is kept aside.
TEST_F(FireKeySetFiles, AShotIntoADamagedSetKeepsTheOldFile) {
    const QString path = Write("{\"Events\": [ {\"Action\": ");
    ASSERT_TRUE(WriteFireKeyShot(path, 0, {true, 3, false, 4, 70}));
    EXPECT_EQ(ReadFireKeyShot(path, 0), (FireKeyShot{true, 3, false, 4, 70}));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("other.shoot.damaged-*")}).size(), 1);
}

TEST_F(FireKeySetFiles, OnlySetsCountAsSets) {
    EXPECT_TRUE(IsFireKeySetFile(kFactory));
    const std::string shot =
        R"({"Action":"down","Button":1,"Delay":10,"Type":1},{"Action":"up","Button":1,"Delay":0,"Type":1},)"
        R"({"Action":"up","Button":2,"Delay":5,"Type":4},{"Action":"up","Button":3,"Delay":70,"Type":5},)"
        R"({"Action":"up","Button":0,"Delay":0,"Type":4},{"Action":"up","Button":0,"Delay":0,"Type":5})";
    std::string thirty;
    for (int i = 0; i < 30; ++i)
        thirty += (i ? "," : "") + shot;
    struct Case {
        const char* what;
        std::string text;
        bool set;
    };
    const Case cases[] = {
        {"thirty shots", "{\"Events\":[" + thirty + "]}", true},
        {"plain text", "recoil: strong", false},
        {"an array", "[" + thirty + "]", false},
        {"twenty-nine shots",
         "{\"Events\":[" + thirty.substr(0, thirty.size() - shot.size() - 1) + "]}", false},
        {"a move where a click goes",
         "{\"Events\":[" + std::string(thirty).replace(thirty.find("\"Type\":1"), 8, "\"Type\":4") +
             "]}",
         false},
        {"an action that is neither",
         "{\"Events\":[" + std::string(thirty).replace(thirty.find("down"), 4, "left") + "]}",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFireKeySetFile(Write(QByteArray::fromStdString(c.text))), c.set) << c.what;
    }
    EXPECT_FALSE(IsFireKeySetFile(dir.filePath(QStringLiteral("missing.shoot"))));
    // A huge file is not read at all.
    EXPECT_FALSE(IsFireKeySetFile(Write(QByteArray(kMaxFireKeySetBytes + 1, ' '))));
}

// A damaged set file reads as zero shots where it is damaged, never as an error that
// ends the program: a document that is no object, events that are no objects, and
// numbers no int holds.
TEST_F(FireKeySetFiles, DamagedSetsReadWithoutFailing) {
    struct Case {
        const char* what;
        QByteArray text;
        FireKeyShot shot0;
    };
    const Case cases[] = {
        {"a string document", R"("E")", {}},
        {"an array document", R"([{"Events":[]}])", {}},
        {"events that are numbers", R"({"Events":[1,2,3,4,5,6]})", {}},
        {"events that are an object", R"({"Events":{"2":{"Button":4}}})", {}},
        {"an action that is an array",
         R"({"Events":[{},{},{"Action":[],"Button":7},{"Action":{},"Button":8,"Delay":9}]})",
         {false, 7, false, 8, 9}},
        {"numbers beyond an int",
         R"({"Events":[{},{},{"Action":"down","Button":3000000000},)"
         R"({"Action":"up","Button":-1e10,"Delay":18446744073709551615}]})",
         {true, INT32_MAX, false, INT32_MIN, INT32_MAX}},
    };
    for (const Case& c : cases) {
        const QString path = Write(c.text);
        EXPECT_EQ(ReadFireKeyShot(path, 0), c.shot0) << c.what;
        EXPECT_EQ(ReadFireKeyShots(path).size(), kShotsPerSet) << c.what;
        EXPECT_FALSE(IsFireKeySetFile(path)) << c.what;
    }
    // A set whose types are numbers no int holds is no set.
    std::string events;
    for (int i = 0; i < 180; ++i)
        events +=
            std::string(i ? "," : "") + R"({"Action":"up","Button":0,"Delay":0,"Type":5000000000})";
    EXPECT_FALSE(
        IsFireKeySetFile(Write(QByteArray::fromStdString("{\"Events\":[" + events + "]}"))));
}

} // namespace
