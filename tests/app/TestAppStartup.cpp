// The entry point's parts: options, private fonts, single instance and the
// control class table.

#include "app/CommandLine.h"
#include "app/Families.h"
#include "app/PrivateFonts.h"
#include "app/SingleInstance.h"
#include "pages/DeviceFamily.h"
#include "ui/ControlRegistry.h"
#include "uikit/CControlUI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Each row gives arguments and the expected result. uiScript and version have defaults, so the
// shorter rows leave them out. For example, "--screenshot" without a path makes the line invalid.
TEST(AppCommandLine, ParsesOptions) {
    const struct {
        QStringList args;
        QString screenshot;
        bool simulate;
        bool debug;
        bool valid;
        QString uiScript = {};
        bool version = false;
    } cases[] = {
        {{"tivrel"}, {}, false, false, true},
        {{"tivrel", "--simulate"}, {}, true, false, true},
        {{"tivrel", "--debug", "--screenshot", "/tmp/x.png"}, "/tmp/x.png", false, true, true},
        {{"tivrel", "--screenshot"}, {}, false, false, false},
        {{"tivrel", "--no-such-option"}, {}, false, false, false},
        {{"tivrel", "--simulate", "--ui-script", "a b.txt"}, {}, true, false, true, "a b.txt"},
        {{"tivrel", "--ui-script"}, {}, false, false, false},
        {{"tivrel", "--version"}, {}, false, false, true, {}, true},
    };
    for (const auto& c : cases) {
        const CommandLine line = CommandLine::Parse(c.args);
        EXPECT_EQ(line.valid, c.valid) << c.args.join(' ').toStdString();
        // For an invalid line the parsed fields are not compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(line.screenshotPath, c.screenshot);
        EXPECT_EQ(line.simulate, c.simulate);
        EXPECT_EQ(line.debug, c.debug);
        EXPECT_EQ(line.uiScriptPath, c.uiScript);
        // No row passes --help, so helpShown must stay false in every case.
        EXPECT_FALSE(line.helpShown);
        EXPECT_EQ(line.versionShown, c.version);
    }
}

TEST(AppPrivateFonts, LoadsPresentFilesSkipsMissingAndReleases) {
    QTemporaryDir programDir;
    {
        PrivateFonts none;
        // This instance is destroyed at the closing brace, before the real test folder is filled.
        EXPECT_EQ(none.Load(programDir.path()), 0); // no "Font" folder: start anyway
    }
    // This path is where Debian-style systems keep DejaVu; the test skips elsewhere instead of
    // failing.
    const QString system = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(system))
        GTEST_SKIP() << "no system font to copy";
    QDir(programDir.path()).mkpath(QStringLiteral("Font"));
    ASSERT_TRUE(
        QFile::copy(system, programDir.filePath(QStringLiteral("Font/Gravonix-Regular.otf"))));
    QFile broken(programDir.filePath(QStringLiteral("Font/NotoSansThai-Regular.ttf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a font");
    broken.close();

    PrivateFonts fonts;
    // The folder holds one real font under an .otf name and one text file, so a count of 1 shows
    // that the text file is skipped.
    EXPECT_EQ(fonts.Load(programDir.path()), 1);
    fonts.Release();
    EXPECT_EQ(fonts.LoadedCount(), 0);
}

TEST(AppSingleInstance, SecondHolderIsRefusedUntilTheFirstEnds) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The variable is pointed at a temporary folder so that the lock lands there, and the saved
    // value is restored at the end.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        SingleInstance first(QStringLiteral("Dorezed A-20D Ivida"));
        ASSERT_TRUE(first.TryAcquire());
        EXPECT_TRUE(first.LockPath().startsWith(runtime.path()));
        SingleInstance second(QStringLiteral("Dorezed A-20D Ivida"));
        EXPECT_FALSE(second.TryAcquire());
        EXPECT_FALSE(second.IsPrimary());
    }
    SingleInstance later(QStringLiteral("Dorezed A-20D Ivida"));
    EXPECT_TRUE(later.TryAcquire());
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(AppSingleInstance, ALockThatNamesNoCopyIsTakenOver) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString lock = runtime.filePath(QStringLiteral("Dorezed A-20D Ivida.lock"));
    const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
        {"empty", [&] { return QFile(lock).open(QIODevice::WriteOnly); }},
        {"garbage",
         [&] {
             QFile f(lock);
             return f.open(QIODevice::WriteOnly) && f.write("\xff\xfe not a lock\n") > 0;
         }},
        {"a folder", [&] { return QDir().mkdir(lock); }},
        {"a dangling link",
         [&] { return QFile::link(runtime.filePath(QStringLiteral("gone")), lock); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(make());
        {
            SingleInstance first(QStringLiteral("Dorezed A-20D Ivida"));
            EXPECT_TRUE(first.TryAcquire());
            // A second copy is still refused while the first runs.
            SingleInstance second(QStringLiteral("Dorezed A-20D Ivida"));
            EXPECT_FALSE(second.TryAcquire());
        }
        // QFileInfo::exists follows links and reports false for a dangling one, so isSymLink is
        // needed to see that a link is gone too.
        EXPECT_FALSE(QFileInfo::exists(lock) || QFileInfo(lock).isSymLink());
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(AppControlRegistry, RegistersEveryRowAndEveryFamilyPage) {
    // This has to come first, because DeviceFamilies is read from what it registered.
    RegisterFamilies();
    CControlFactory* factory = CControlFactory::GetInstance();
    int pages = 0;
    int familyControls = 0;
    for (const DeviceFamily* family : DeviceFamilies()) {
        if (family->pageClass)
            ++pages;
        familyControls += static_cast<int>(family->controls.size());
    }
    EXPECT_GE(pages, 1); // the mouse
    // The count adds the table rows, one for each family with a page class, and each family
    // control. For example, 40 rows, 1 page and 3 controls give 44.
    EXPECT_EQ(RegisterControlClasses(factory),
              static_cast<int>(ControlClassTable().size()) + pages + familyControls);
    for (const ControlClassRow& row : ControlClassTable())
        EXPECT_TRUE(
            factory->IsRegistered(CControlFactory::LayoutName(QString::fromLatin1(row.className))))
            << row.className;
    // The factory creates the control by its class name. The unique_ptr owns it and deletes it
    // when the test ends.
    std::unique_ptr<CControlUI> mouse(factory->CreateControl(QStringLiteral("HalvexMouseDevice")));
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->GetClass(), QStringLiteral("HalvexMouseDevice"));
}

} // namespace
