// The installed tree: `cmake --install` into an empty folder gives the layout the
// desktop expects, the installed program finds its skin and factory data from its
// own binary whatever the working folder, --help and --version need no display,
// and the desktop's files pass their validators (when installed).

#include "support/ProgramEnvironment.h"
#include "support/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kBuild = QStringLiteral(TIVREL_BINARY_DIR);

class AppInstall : public ::testing::Test {
protected:
    // One install for every case: it copies the whole program.
    static void SetUpTestSuite() {
        s_prefix = std::make_unique<QTemporaryDir>();
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        if (cmake.isEmpty() || !s_prefix->isValid())
            return;
        const ProgramOutcome install = RunProgram(
            cmake, {QStringLiteral("--install"), kBuild, QStringLiteral("--prefix"), Prefix()});
        s_installed = install.code == 0;
        if (!s_installed)
            s_installLog = install.out + install.err;
    }
    static void TearDownTestSuite() { s_prefix.reset(); }
    void SetUp() override { ASSERT_TRUE(s_installed) << s_installLog.constData(); }

    static QString Prefix() { return s_prefix->path(); }
    static QString Installed(const QString& relative) { return QDir(Prefix()).filePath(relative); }

    static inline std::unique_ptr<QTemporaryDir> s_prefix;
    static inline bool s_installed = false;
    static inline QByteArray s_installLog;
};

TEST_F(AppInstall, TreeHoldsProgramsDataAndDesktopFiles) {
    const char* files[] = {
        "bin/tivrel",
        "bin/tivrel-msg",
        "bin/tivrel-devsim",
        "share/tivrel/skin/res.xml",
        "share/tivrel/DefaultData/DeviceIds.json",
        "share/tivrel/DefaultData/mouse.Json",
        "share/applications/org.tivrel.Tivrel.desktop",
        "share/metainfo/org.tivrel.Tivrel.metainfo.xml",
        "share/icons/hicolor/scalable/apps/org.tivrel.Tivrel.svg",
        "lib/udev/rules.d/70-tivrel.rules",
        "share/doc/tivrel/copyright",
    };
    for (const char* f : files) {
        EXPECT_TRUE(QFile::exists(Installed(QString::fromLatin1(f)))) << f;
    }
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(Installed(
            QStringLiteral("share/icons/hicolor/%1x%1/apps/org.tivrel.Tivrel.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size << " (is rsvg-convert installed?)";
    }
    // The old layout put the program into lib/tivrel; nothing runs from there now.
    EXPECT_FALSE(QFile::exists(Installed(QStringLiteral("lib/tivrel/tivrel"))));
    // uaccess becomes the access rights in 73-seat-late: a rule must come before it.
    const QStringList rules =
        QDir(Installed(QStringLiteral("lib/udev/rules.d"))).entryList(QDir::Files);
    EXPECT_FALSE(rules.isEmpty());
    for (const QString& rule : rules) {
        EXPECT_LT(rule, QStringLiteral("73-seat-late.rules"));
    }
}

TEST_F(AppInstall, InstalledProgramTakesScreenshotFromAnotherFolder) {
    QTemporaryDir runtime, home, elsewhere;
    ASSERT_TRUE(runtime.isValid() && home.isValid() && elsewhere.isValid());
    const QProcessEnvironment env = ProgramEnvironment(runtime, home, true);
    // A relative path: it is the working folder's, where nothing of the program is.
    const ProgramOutcome run = RunProgram(
        Installed(QStringLiteral("bin/tivrel")),
        {QStringLiteral("--simulate"), QStringLiteral("--screenshot"), QStringLiteral("s.png")},
        env, elsewhere.path());
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QImage image(elsewhere.filePath(QStringLiteral("s.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1000, 640));
    // The skin and the factory data were found: nothing was missing on the way.
    EXPECT_FALSE(run.err.contains("not loaded")) << run.err.constData();
    EXPECT_FALSE(run.err.contains("cannot read")) << run.err.constData();
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("s.png")});
}

TEST_F(AppInstall, HelpAndVersionNeedNoDisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without a display a QApplication would stop the program before any output.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    const ProgramOutcome version =
        RunProgram(Installed(QStringLiteral("bin/tivrel")), {QStringLiteral("--version")}, env);
    EXPECT_EQ(version.code, 0) << version.err.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tivrel \\d+\\.\\d+\\.\\d+\\n$"))
                    .match(QString::fromUtf8(version.out))
                    .hasMatch())
        << version.out.constData();
    const ProgramOutcome help =
        RunProgram(Installed(QStringLiteral("bin/tivrel")), {QStringLiteral("--help")}, env);
    EXPECT_EQ(help.code, 0) << help.err.constData();
    for (const char* option :
         {"--simulate", "--screenshot", "--ui-script", "--tray", "--version"}) {
        EXPECT_TRUE(help.out.contains(option)) << option;
    }
    const ProgramOutcome wrong =
        RunProgram(Installed(QStringLiteral("bin/tivrel")),
                   {QStringLiteral("--version"), QStringLiteral("--bogus")}, env);
    EXPECT_EQ(wrong.code, 1);
}

TEST_F(AppInstall, DesktopEntryPassesValidator) {
    const QString path = Installed(QStringLiteral("share/applications/org.tivrel.Tivrel.desktop"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray entry = file.readAll();
    // The window class is the application name, as Qt gives it to X11.
    for (const char* line :
         {"StartupWMClass=tivrel\n", "SingleMainWindow=true\n", "Icon=org.tivrel.Tivrel\n",
          "Exec=tivrel\n", "Categories=Settings;HardwareSettings;\n"}) {
        EXPECT_TRUE(entry.contains(line)) << line;
    }
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate not installed (Debian: desktop-file-utils)";
    const ProgramOutcome run = RunProgram(validator, {path});
    // Validators of format 1.4 (Debian 12's) do not know this 1.5 key yet.
    const bool knowsOnly14 =
        RunProgram(validator, {QStringLiteral("--help")}).out.contains("specification 1.4");
    QStringList errors;
    for (const QByteArray& line : run.out.split('\n')) {
        if (line.isEmpty() || (knowsOnly14 && line.contains("\"SingleMainWindow\"")))
            continue;
        errors.append(QString::fromUtf8(line));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AppInstall, MetainfoOffersTheProgramForItsDevices) {
    const QString path = Installed(QStringLiteral("share/metainfo/org.tivrel.Tivrel.metainfo.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray metainfo = file.readAll();
    // The mouse by cable and its receiver, from the catalogue.
    EXPECT_TRUE(metainfo.contains("<modalias>usb:v320Fp222Ed*</modalias>"));
    EXPECT_TRUE(metainfo.contains("<modalias>usb:v320Fp2261d*</modalias>"));
    EXPECT_FALSE(metainfo.contains("@TIVREL")) << "a placeholder left in";
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (appstream.isEmpty())
        GTEST_SKIP() << "appstreamcli not installed (Debian: appstream)";
    const ProgramOutcome run =
        RunProgram(appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                               QStringLiteral("--pedantic"), path});
    EXPECT_EQ(run.code, 0) << run.out.constData() << run.err.constData();
}

} // namespace
