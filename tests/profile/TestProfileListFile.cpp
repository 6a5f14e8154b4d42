// The list of a device's profiles and the files it names.

#include "profile/DamagedFiles.h"
#include "profile/JsonFile.h"
#include "profile/ProfileListFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets data/mouse/ under a temporary root, with a factory profile outside it. That
// profile carries profilename and Red 9, so copies of it can be recognised.
class ProfileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = root.filePath(QStringLiteral("data/mouse/"));
        ASSERT_TRUE(QDir().mkpath(folder));
        factory = root.filePath(QStringLiteral("factory.Json"));
        Json::Value f(Json::objectValue);
        f["profilename"] = "factory";
        f["Device"][0]["LightInfo"]["Red"] = 9;
        ASSERT_TRUE(WriteJsonFile(factory, f));
    }
    // Static and void so ASSERT can be used; a failed open returns early without writing.
    static void WriteFile(const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Writes raw bytes, so broken or hand-made lists can be given to ProfileListFile.
    void WriteList(const QByteArray& text) {
        QFile f(folder + QStringLiteral("ProfileList.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir root;
    QString folder;
    QString factory;
};

} // namespace

// No list, a list with an empty profilelist, and unparsable text each produce one entry named
// Profile1, selected.
TEST_F(ProfileListTest, MissingBrokenOrEmptyListIsRebuilt) {
    for (const QByteArray& text :
         {QByteArray(), QByteArray("{\"profilelist\": []}"), QByteArray("garbage")}) {
        if (!text.isNull())
            WriteList(text);
        ProfileListFile list(folder, factory);
        const QList<ProfileListEntry> entries = list.Load();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_EQ(entries[0].name, QStringLiteral("Profile1"));
        EXPECT_EQ(list.Selected(), 0);
        // The new profile is a copy of the factory, renamed and given the entry's id as
        // profileUUID.
        const Json::Value profile = ReadJsonFile(list.ProfilePath(0));
        EXPECT_EQ(profile["profilename"].asString(), "Profile1");
        EXPECT_EQ(JsonText(profile["profileUUID"]), entries[0].id);
        EXPECT_EQ(profile["Device"][0]["LightInfo"]["Red"].asInt(), 9);
        const Json::Value stored = ReadJsonFile(list.Path());
        // The stored entry carries profileislink 0 and profilelinkmame "", spelled as the code
        // uses them.
        EXPECT_EQ(stored["profilelist"][0]["profileislink"].asInt(), 0);
        EXPECT_EQ(stored["profilelist"][0]["profilelinkmame"].asString(), "");
        // The next case starts from a folder without lists or profiles.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + name);
    }
}

TEST_F(ProfileListTest, ADamagedListIsKeptAndRebuiltFromTheProfileFiles) {
    const struct {
        const char* id;
        const char* name;
    } profiles[] = {{"2024_03_01_10_00_00_000", "Work"},
                    {"2024_01_01_10_00_00_000", "Games"},
                    {"2024_02_01_10_00_00_000", nullptr}};
    // Three profile files; the third has no profilename.
    for (const auto& p : profiles) {
        Json::Value profile(Json::objectValue);
        if (p.name)
            profile["profilename"] = p.name;
        ASSERT_TRUE(WriteJsonFile(folder + QLatin1String(p.id) + QStringLiteral(".Json"), profile));
    }
    // Not profiles: an unreadable file, a name that is no identifier, another kind.
    WriteFile(folder + QStringLiteral("2024_04_01_10_00_00_000.Json"), "{trunc");
    WriteFile(folder + QStringLiteral("my notes.Json"), "{}");
    WriteFile(folder + QStringLiteral("kavro_light.config"), "{}");
    // Cut off inside a key, so the list cannot be parsed.
    const QByteArray damaged = R"({"profilelist": [{"profilename": "Work", "profileU)";
    WriteList(damaged);
    QStringList heard;
    // Captures locals by reference; it is cleared right after Load so that later code cannot call
    // it once they are gone.
    SetDamagedFileListener(
        [&](const QString& path, const QString& copy) { heard << path << copy; });

    ProfileListFile list(folder, factory);
    const QList<ProfileListEntry> entries = list.Load();
    SetDamagedFileListener({});
    // Entries are sorted by id. The file without profilename uses its id as its name, and the
    // three other files are left out.
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], (ProfileListEntry{QStringLiteral("Games"), "2024_01_01_10_00_00_000"}));
    EXPECT_EQ(entries[1], (ProfileListEntry{"2024_02_01_10_00_00_000", "2024_02_01_10_00_00_000"}));
    EXPECT_EQ(entries[2], (ProfileListEntry{QStringLiteral("Work"), "2024_03_01_10_00_00_000"}));
    EXPECT_EQ(list.Entries(), entries) << "the rebuilt list is stored";

    // One report, given as two strings: the list path and its copy.
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0], list.Path());
    EXPECT_TRUE(heard[1].startsWith(list.Path() + QStringLiteral(".damaged-")));
    QFile copy(heard[1]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);

    // A good list is left as it is.
    EXPECT_EQ(ProfileListFile(folder, factory).Load(), entries);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.damaged-*")}).size(), 1);
}

// Load creates Profile1 at index 0, so the two appends land at indexes 1 and 2.
TEST_F(ProfileListTest, AppendSelectRemove) {
    ProfileListFile list(folder, factory);
    list.Load();
    const QString a = list.Append(QStringLiteral("profile2"));
    const QString b = list.Append(QStringLiteral("配置"));
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    // Select returns the selected entry's id.
    EXPECT_EQ(list.Select(2), b);
    EXPECT_EQ(list.Selected(), 2);
    EXPECT_EQ(JsonText(ReadJsonFile(list.ProfilePath(2))["profilename"]), QStringLiteral("配置"));
    ASSERT_TRUE(list.Remove(2));
    EXPECT_FALSE(QFile::exists(folder + b + QStringLiteral(".Json")));
    // Removing the selected last entry moves the selection to index 1.
    EXPECT_EQ(list.Selected(), 1);
    ASSERT_TRUE(list.Remove(0));
    // Two profiles remained; after this removal one is left, and it cannot be removed.
    EXPECT_FALSE(list.Remove(0)); // the last profile stays
    EXPECT_TRUE(list.Select(5).isEmpty());
}

// Load makes one profile and the loop adds 49, reaching 50.
TEST_F(ProfileListTest, FiftyProfilesAtMost) {
    ProfileListFile list(folder, factory);
    list.Load();
    for (int i = 1; i < 50; ++i)
        ASSERT_FALSE(list.Append(QStringLiteral("p%1").arg(i)).isEmpty());
    EXPECT_TRUE(list.Append(QStringLiteral("one too many")).isEmpty());
    // Load re-reads the stored list, which holds 50 entries.
    EXPECT_EQ(list.Load().size(), 50);
}

TEST_F(ProfileListTest, IdsOutsideTheFolderLeadNowhere) {
    const QString victim = root.filePath(QStringLiteral("x.Json"));
    ASSERT_TRUE(WriteJsonFile(victim, Json::Value("keep")));
    WriteList(R"({"profilelist": [
        {"profilename": "a", "profileUUID": "../../x"},
        {"profilename": "b", "profileUUID": "2024_01_01_00_00_00_000"}], "profileselect": 0})");
    ProfileListFile list(folder, factory);
    ASSERT_EQ(list.Load().size(), 2);
    // The entry is listed, but its id gives no path, so removing it leaves the outside file as it
    // was.
    EXPECT_TRUE(list.ProfilePath(0).isEmpty());
    EXPECT_EQ(list.ProfilePath(1), folder + QStringLiteral("2024_01_01_00_00_00_000.Json"));
    ASSERT_TRUE(list.Remove(0));
    EXPECT_EQ(ReadJsonFile(victim).asString(), "keep");
}

TEST_F(ProfileListTest, SelectionOutsideTheListTakesTheFirstEntry) {
    struct Case {
        const char* select;
        int expected;
    };
    // -1 and 2^32-1 once wrapped into range (-1 selected nothing); 2^31 and beyond too.
    const Case cases[] = {{"-1", 0}, {"4294967295", 0}, {"2147483648", 0}, {"1", 1},
                          {"2", 0},  {"1.5", 0},        {"\"1\"", 0},      {"-4294967295", 0}};
    for (const Case& c : cases) {
        WriteList(QByteArray(R"({"profilelist": [
            {"profilename": "a", "profileUUID": "2024_01_01_00_00_00_000"},
            {"profilename": "b", "profileUUID": "2024_01_01_00_00_00_001"}], "profileselect": )") +
                  c.select + "}");
        ProfileListFile list(folder, factory);
        // Selected gives the value without a call to Load.
        EXPECT_EQ(list.Selected(), c.expected) << c.select;
    }
}

TEST_F(ProfileListTest, OnlyWellFormedEntriesUpToTheLimitAreProfiles) {
    // Wrong-typed entries once became profiles with empty names; a list of any length
    // was taken whole.
    QByteArray text = R"({"profilelist": [7, null, {"profilename": 3, "profileUUID": "x"},
        {"profileUUID": "2024_01_01_00_00_00_000"},
        {"profilename": "a", "profileUUID": "2024_01_01_00_00_00_001"},
        [], {"profilename": "b", "profileUUID": "2024_01_01_00_00_00_002"})";
    // Sixty well-formed entries follow; with "a" and "b" that makes 62, above the limit.
    for (int i = 0; i < 60; ++i)
        text += QByteArray(R"(, {"profilename": "n", "profileUUID": "2025_01_01_00_00_00_)") +
                QByteArray::number(100 + i) + "\"}";
    WriteList(text + R"(], "profileselect": 6})");
    ProfileListFile list(folder, factory);
    const QList<ProfileListEntry> entries = list.Entries();
    ASSERT_EQ(entries.size(), ProfileListFile::kMaxProfiles);
    // The first five elements are skipped: a number, null, a non-string name, a missing name and
    // an array.
    EXPECT_EQ(entries[0], (ProfileListEntry{QStringLiteral("a"), "2024_01_01_00_00_00_001"}));
    EXPECT_EQ(entries[1].name, QStringLiteral("b"));
    EXPECT_EQ(list.Selected(), 1) << "the file's seventh entry is the second profile";

    // A selection beyond the limit or on a damaged entry takes the first profile.
    for (const char* select : {"0", "3", "60"}) {
        // Raw position 0 is the number 7, and 3 is the entry without a name. Position 60 is
        // appended entry 53, which would be profile 55, past the 50 kept.
        WriteList(text + R"(], "profileselect": )" + select + "}");
        // The same object gave 1 above, so Selected reflects the list file as it now stands.
        EXPECT_EQ(list.Selected(), 0) << select;
    }
}
