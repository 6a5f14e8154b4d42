// The running programs from a process folder laid out as /proc is: new processes
// read once, ended ones dropped, only the chosen names kept, the start time read
// past a name with blanks and parentheses.

#include "platform/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using tivrel::ProcessTable;

namespace {

class ProcessTableTest : public ::testing::Test {
protected:
    // A process pid running path, started at ticks.
    void Add(int pid, const QString& path, unsigned long long ticks, const char* comm = "x") {
        const QString folder = dir.filePath(QString::number(pid));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(path, folder + QStringLiteral("/exe")));
        QFile stat(folder + QStringLiteral("/stat"));
        ASSERT_TRUE(stat.open(QIODevice::WriteOnly));
        // Fields 3 to 21, then the start time (22) and a few more.
        QByteArray line = QByteArray::number(pid) + " (" + comm + ") S";
        for (int field = 4; field <= 21; ++field)
            line += " " + QByteArray::number(field);
        line += " " + QByteArray::number(ticks) + " 23 24\n";
        stat.write(line);
    }
    void Remove(int pid) { QDir(dir.filePath(QString::number(pid))).removeRecursively(); }
    static QStringList Names(const ProcessTable& table) {
        QStringList names;
        for (const auto& p : table.Chosen())
            names.append(p.executable + QLatin1Char('@') + QString::number(p.started));
        std::sort(names.begin(), names.end());
        return names;
    }
    QTemporaryDir dir;
};

TEST_F(ProcessTableTest, ChosenProgramsComeAndGo) {
    Add(100, QStringLiteral("/usr/bin/bash"), 5);
    Add(200, QStringLiteral("/opt/game/game.x86_64"), 700, "game) (x");
    QDir().mkpath(dir.filePath(QStringLiteral("self"))); // not a process
    ProcessTable table(dir.path());
    table.SetNames({QStringLiteral("game.x86_64"), QStringLiteral("other")});
    EXPECT_TRUE(table.Refresh());
    EXPECT_EQ(Names(table), QStringList{QStringLiteral("game.x86_64@700")});
    EXPECT_EQ(table.ProcessCount(), 2);

    EXPECT_FALSE(table.Refresh()) << "nothing changed";
    Add(300, QStringLiteral("/usr/bin/other (deleted)"), 900);
    Add(400, QStringLiteral("/usr/bin/vim"), 901);
    EXPECT_TRUE(table.Refresh());
    EXPECT_EQ(Names(table),
              (QStringList{QStringLiteral("game.x86_64@700"), QStringLiteral("other@900")}));

    Remove(400);
    EXPECT_FALSE(table.Refresh()) << "an unchosen process ended";
    Remove(200);
    EXPECT_TRUE(table.Refresh());
    EXPECT_EQ(Names(table), QStringList{QStringLiteral("other@900")});
}

TEST_F(ProcessTableTest, AKnownProcessIsNotReadAgainUntilTheNamesChange) {
    Add(100, QStringLiteral("/usr/bin/first"), 5);
    ProcessTable table(dir.path());
    table.SetNames({QStringLiteral("second")});
    table.Refresh();
    // The same id now runs another program: only a new look would see it.
    QFile::remove(dir.filePath(QStringLiteral("100/exe")));
    QFile::link(QStringLiteral("/usr/bin/second"), dir.filePath(QStringLiteral("100/exe")));
    EXPECT_FALSE(table.Refresh());
    EXPECT_TRUE(table.Chosen().empty());
    table.SetNames({QStringLiteral("second"), QStringLiteral("third")});
    EXPECT_TRUE(table.Refresh());
    EXPECT_EQ(Names(table), QStringList{QStringLiteral("second@5")});
}

TEST_F(ProcessTableTest, ThisProcessIsFoundInTheRealProcFolder) {
    ProcessTable table;
    const QString self =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    table.SetNames({self});
    table.Refresh();
    const auto chosen = table.Chosen();
    EXPECT_TRUE(std::any_of(chosen.begin(), chosen.end(), [](const tivrel::RunningProcess& p) {
        return p.pid == ::getpid() && p.started > 0;
    }));
}

} // namespace
