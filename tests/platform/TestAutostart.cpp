// The session's autostart entry: written and removed in $XDG_CONFIG_HOME/autostart,
// starting the program in the tray, with its path quoted as desktop files want.

#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_config.isValid());
        m_saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.filePath(QStringLiteral("cfg"))));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_saved); }

    QTemporaryDir m_config;
    QByteArray m_saved;
};

TEST_F(Autostart, OnWritesTheEntryOffRemovesIt) {
    const QString path =
        m_config.filePath(QStringLiteral("cfg/autostart/org.tivrel.Tivrel.desktop"));
    EXPECT_EQ(tivrel::autostart::EntryPath(), path);
    EXPECT_FALSE(tivrel::autostart::IsOn());
    // The folders are made as needed.
    ASSERT_TRUE(tivrel::autostart::SetOn(true));
    EXPECT_TRUE(tivrel::autostart::IsOn());
    QFile entry(path);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains(" --tray\n"));
    // Twice on is on; twice off is off, without an error.
    EXPECT_TRUE(tivrel::autostart::SetOn(true));
    EXPECT_TRUE(tivrel::autostart::SetOn(false));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(tivrel::autostart::SetOn(false));
}

TEST_F(Autostart, UnwritableFolderIsAnError) {
    // A file where the folder should be.
    QDir().mkpath(m_config.filePath(QStringLiteral("cfg")));
    QFile blocker(m_config.filePath(QStringLiteral("cfg/autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(tivrel::autostart::SetOn(true, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(tivrel::autostart::IsOn());
}

TEST(AutostartEntry, ExecQuotesWhatNeedsIt) {
    const struct {
        const char* command;
        const char* exec;
    } cases[] = {
        {"tivrel", "Exec=tivrel --tray\n"},
        {"/usr/local/bin/tivrel", "Exec=/usr/local/bin/tivrel --tray\n"},
        {"/home/a b/tivrel", "Exec=\"/home/a b/tivrel\" --tray\n"},
        // $ and " are escaped inside the quotes, and that backslash once more for the file.
        {"/x/$HOME\"/tivrel", "Exec=\"/x/\\\\$HOME\\\\\"/tivrel\" --tray\n"},
    };
    for (const auto& c : cases) {
        const QString text = tivrel::autostart::EntryText(QString::fromUtf8(c.command));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.exec))) << c.command << "\n"
                                                              << text.toStdString();
    }
}

} // namespace
