// The program's read-only folders, found from its binary: beside it in a build
// tree, under share/tivrel and lib/tivrel when installed.

#include "platform/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(ProgramFolders, BuildTreeInstalledTreeAndNeither) {
    const struct {
        const char* name;
        const char* skinAt; // relative to the tree's root; nullptr: no skin anywhere
        const char* binary;
        const char* data;
        const char* libraries;
    } cases[] = {
        {"build tree", "build/skin/res.xml", "build", "build/", "build/SDK/"},
        {"installed", "usr/share/tivrel/skin/res.xml", "usr/bin", "usr/share/tivrel/",
         "usr/lib/tivrel/"},
        // A build folder beside an installed tree keeps its own skin.
        {"build tree wins", "usr/bin/skin/res.xml", "usr/bin", "usr/bin/", "usr/bin/SDK/"},
        {"neither", nullptr, "opt/bin", "opt/bin/", "opt/bin/SDK/"},
    };
    for (const auto& c : cases) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QString::fromLatin1(c.binary));
        if (c.skinAt)
            Touch(root.filePath(QString::fromLatin1(c.skinAt)));
        const tivrel::ProgramFolders folders =
            tivrel::ProgramFolders::From(root.filePath(QString::fromLatin1(c.binary)));
        EXPECT_EQ(folders.data, root.filePath(QString::fromLatin1(c.data))) << c.name;
        EXPECT_EQ(folders.libraries, root.filePath(QString::fromLatin1(c.libraries))) << c.name;
    }
}

} // namespace
