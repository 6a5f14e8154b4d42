// Identifiers that name files: format, uniqueness, and what may become a path.

#include "profile/TimestampId.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The local date and time is joined by underscores and zero-padded, with milliseconds as three
// digits: 42 becomes 042.
TEST(TimestampId, FormatsLocalTime) {
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7, 9, 42));
    EXPECT_EQ(FormatTimestampId(t), QStringLiteral("2024_03_05_14_07_09_042"));
    const QRegularExpression form(
        QStringLiteral("^\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d{3}$"));
    EXPECT_TRUE(form.match(MakeTimestampId()).hasMatch());
}

// Two thousand calls in a tight loop fall many to a millisecond, yet all ids differ.
TEST(TimestampId, NeverRepeatsWithinAMillisecond) {
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = MakeTimestampId();
        EXPECT_FALSE(seen.contains(id)) << id.toStdString();
        seen.insert(id);
    }
}

TEST(TimestampId, SkipsIdsInUse) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Occupy the next few milliseconds' names.
    const QDateTime now = QDateTime::currentDateTime();
    for (int ms = 0; ms < 50; ++ms) {
        QFile f(folder + FormatTimestampId(now.addMSecs(ms)) + QStringLiteral(".Json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Each returned id has no file yet; creating that file makes the next call skip it as well.
    for (int i = 0; i < 20; ++i) {
        const QString id = MakeTimestampId(folder, QStringLiteral(".Json"));
        EXPECT_FALSE(QFile::exists(folder + id + QStringLiteral(".Json")));
        QFile f(folder + id + QStringLiteral(".Json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    int calls = 0;
    // The predicate reports in use for its first three calls, so the fourth candidate is returned.
    const QString id = MakeTimestampId([&](const QString&) { return ++calls < 4; });
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(id.isEmpty());
}

TEST(TimestampId, OnlyPlainNamesBecomePaths) {
    const struct {
        const char* id;
        bool safe;
    } cases[] = {
        {"2024_03_05_14_07_09_042", true},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", true},
        {"", false},
        {"..", false},
        {"../../x", false},
        {"..\\..\\x", false},
        {"/etc/passwd", false},
        {"C:x", false},
        {"a/b", false},
        {"name.Json", false},
        {"with space", false},
        {"x\n", false},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(IsSafeFileId(id), c.safe) << c.id;
        // IdFilePath gives an empty path exactly when IsSafeFileId rejects the id.
        EXPECT_EQ(IdFilePath(QStringLiteral("/data/"), id, QStringLiteral(".Json")).isEmpty(),
                  !c.safe)
            << c.id;
    }
    // A 65-character id is refused even though it is all letters.
    EXPECT_FALSE(IsSafeFileId(QString(65, QLatin1Char('a'))));
    // Folder, id and suffix are joined as given.
    EXPECT_EQ(IdFilePath(QStringLiteral("/data/"), QStringLiteral("abc"), QStringLiteral(".mac")),
              QStringLiteral("/data/abc.mac"));
}
