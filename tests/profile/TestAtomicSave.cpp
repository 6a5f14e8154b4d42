// A writer killed in the middle of saving never leaves a torn profile behind.

#include "profile/AtomicFile.h"
#include "profile/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A profile of a few megabytes, so that a save takes long enough to be interrupted.
QByteArray LargeProfile(const char* name) {
    Json::Value doc(Json::objectValue);
    doc["profilename"] = name;
    doc["profileUUID"] = "2024_01_01_00_00_00_000";
    Json::Value& groups = doc["Device"][0]["CustomLightMode"]["LightColorInfo"];
    for (Json::ArrayIndex g = 0; g < 60; ++g)
        for (Json::ArrayIndex k = 0; k < 170; ++k) {
            Json::Value& key = groups[g][k];
            key["Red"] = g;
            key["Green"] = k;
            key["Blue"] = 7;
            key["Alpha"] = 255;
        }
    return JsonToBytes(doc);
}

} // namespace

TEST(AtomicSave, KilledWriterLeavesOldOrNewProfile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("profile.Json"));
    const QByteArray first = LargeProfile("first");
    const QByteArray second = LargeProfile("second");
    ASSERT_TRUE(WriteFileAtomically(path, first));

    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                WriteFileAtomically(path, i % 2 ? first : second);
        }
        usleep(1000 + QRandomGenerator::global()->bounded(40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        const Json::Value doc = ReadJsonFile(path);
        ASSERT_TRUE(doc.isObject()) << "round " << round;
        const std::string name = doc["profilename"].asString();
        EXPECT_TRUE(name == "first" || name == "second") << name;
        EXPECT_EQ(JsonToBytes(doc), name == "first" ? first : second);
    }
}

TEST(AtomicSave, LeftoversOfInterruptedSavesAreRemovedAndNothingElse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("mouse/deeper/too-deep")));
    const auto make = [&](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    const QStringList leftovers = {QStringLiteral("ProfileList.ini.a1B2c3"),
                                   QStringLiteral("mouse/1700000000000.Json.ZZ9x0q"),
                                   QStringLiteral("mouse/deeper/macro.config.000000")};
    const QStringList kept = {QStringLiteral("ProfileList.ini"),
                              QStringLiteral("mouse/1700000000000.Json"),
                              QStringLiteral("mouse/kavro_light.config"),
                              QStringLiteral("mouse/{8F2A}.mac"),
                              QStringLiteral("mouse/ProfileList.ini.damaged-20261214-101500"),
                              QStringLiteral("mouse/notes.a1B2c3"),
                              QStringLiteral("mouse/list.ini.a1B2c"),
                              QStringLiteral("mouse/deeper/too-deep/x.ini.a1B2c3")};
    for (const QString& name : leftovers + kept)
        ASSERT_TRUE(make(name)) << name.toStdString();

    EXPECT_EQ(RemoveLeftoverTemporaries(dir.path(), 2), 3);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
}

// Every data file is read through here (lists, settings, macros): what is not a plain
// file of a sensible size is refused at once instead of holding the program up.
TEST(AtomicSave, OnlyPlainFilesUpToTheCapAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("ProfileList.ini"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1000, 'a'));
    f.close();
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));

    QByteArray data("untouched");
    EXPECT_FALSE(ReadWholeFile(fifo, &data));
    EXPECT_FALSE(ReadWholeFile(zero, &data));
    EXPECT_FALSE(ReadWholeFile(dir.path(), &data));
    EXPECT_FALSE(ReadWholeFile(plain, &data, 999)) << "one byte over the cap";
    EXPECT_EQ(data, "untouched");
    ASSERT_TRUE(ReadWholeFile(plain, &data, 1000));
    EXPECT_EQ(data, QByteArray(1000, 'a'));
}

TEST(AtomicSave, FailedSavesAreToldAndLaterOnesTryAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList told;
    SetSaveFailureListener([&](const QString& path) { told << path; });
    const QString missingFolder = dir.filePath(QStringLiteral("gone/ProfileList.ini"));
    const QString good = dir.filePath(QStringLiteral("ProfileList.ini"));
    EXPECT_FALSE(WriteFileAtomically(missingFolder, "x"));
    EXPECT_TRUE(WriteFileAtomically(good, "y"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("gone"))));
    EXPECT_TRUE(WriteFileAtomically(missingFolder, "z")) << "the next save writes again";
    SetSaveFailureListener({});
    EXPECT_EQ(told, QStringList{missingFolder});
}
