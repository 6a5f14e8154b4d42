// The Debian package as `make package` makes it: its files are the install
// layout under /usr, its install script reloads udev, its dependencies come from
// the shared libraries, the program runs from the unpacked tree, and lintian
// finds no error (when installed).

#include "support/RunProgram.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Builds the Debian package once per suite with cpack and checks it with dpkg-deb, a staging
// install, a run of the unpacked program and lintian. SetUpTestSuite records the first missing
// tool and stops there; otherwise it runs cpack into a temporary folder and keeps the package's
// path only when cpack succeeds and exactly one tivrel_*.deb appears. SetUp then skips every case
// for a missing tool, or fails with cpack's log when there is no package. Field reads control
// fields from that package for the cases below.
const QString kBuild = QStringLiteral(TIVREL_BINARY_DIR);

// A packaging tool: slow on a loaded machine; its errors and output as one text.
ProgramOutcome RunTool(const QString& program, const QStringList& args) {
    // Uses the test's own environment and no working folder, allows 240000 ms (four minutes), and
    // merges the channels so out carries errors too.
    return RunProgram(program, args, QProcessEnvironment::systemEnvironment(), {}, 240000,
                      QProcess::MergedChannels);
}

// The files and links below root, as "usr/bin/tivrel".
std::set<QString> FilesBelow(const QString& root) {
    // System entries include broken links; paths are relative without "./", the form the package
    // listing is cut to below.
    std::set<QString> files;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

class AppPackage : public ::testing::Test {
protected:
    // One package for every case: cpack strips and installs the whole program.
    static void SetUpTestSuite() {
        s_out = std::make_unique<QTemporaryDir>();
        // cmake and lintian are not checked here: the cases run cmake directly, and lintian is
        // skipped within its own case.
        for (const char* tool : {"cpack", "dpkg-deb", "dpkg-shlibdeps", "file"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                s_missing = QString::fromLatin1(tool);
                return;
            }
        }
        const ProgramOutcome cpack =
            RunTool(QStringLiteral("cpack"),
                    {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                     kBuild + "/CPackConfig.cmake", QStringLiteral("-B"), s_out->path()});
        s_log = cpack.out;
        const QStringList debs =
            QDir(s_out->path()).entryList({QStringLiteral("tivrel_*.deb")}, QDir::Files);
        // A failed cpack or more than one package leaves s_deb empty, so every case fails in SetUp
        // with the log.
        if (cpack.code == 0 && debs.size() == 1)
            s_deb = QDir(s_out->path()).filePath(debs.front());
    }
    static void TearDownTestSuite() { s_out.reset(); }
    void SetUp() override {
        if (!s_missing.isEmpty())
            GTEST_SKIP() << s_missing.toStdString() << " not installed (tools/deps.sh)";
        ASSERT_FALSE(s_deb.isEmpty()) << s_log.constData();
    }
    // Trimmed output of dpkg-deb; on failure this is its error text, which will not match the
    // expected values.
    static QString Field(const char* name) {
        return QString::fromUtf8(
                   RunTool(QStringLiteral("dpkg-deb"),
                           {QStringLiteral("--field"), s_deb, QString::fromLatin1(name)})
                       .out)
            .trimmed();
    }

    static inline std::unique_ptr<QTemporaryDir> s_out;
    static inline QString s_missing;
    static inline QString s_deb;
    static inline QByteArray s_log;
};

TEST_F(AppPackage, ContentsAreTheInstallLayoutUnderUsr) {
    QTemporaryDir staging;
    ASSERT_TRUE(staging.isValid());
    const ProgramOutcome install =
        RunTool(QStringLiteral("cmake"), {QStringLiteral("--install"), kBuild,
                                          QStringLiteral("--prefix"), staging.filePath("usr")});
    ASSERT_EQ(install.code, 0) << install.out.constData();

    const ProgramOutcome contents =
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), s_deb});
    ASSERT_EQ(contents.code, 0) << contents.out.constData();
    std::set<QString> packaged;
    for (const QByteArray& line : contents.out.split('\n')) {
        // "-rwxr-xr-x root/root 123 2026-12-14 12:00 ./usr/bin/tivrel": files and links only.
        if (line.isEmpty() || line.startsWith('d'))
            continue;
        const int at = line.indexOf(" ./");
        // Everything after " ./" is the path: "... ./usr/bin/tivrel" gives "usr/bin/tivrel".
        QString path = QString::fromUtf8(line.mid(at + 3));
        // A link is listed as "name -> target"; only the name is kept.
        if (const int arrow = path.indexOf(QStringLiteral(" -> ")); arrow >= 0)
            path.truncate(arrow);
        packaged.insert(path);
    }
    // Equal sets: nothing is installed without being packaged, and nothing is packaged without
    // being installed.
    EXPECT_EQ(packaged, FilesBelow(staging.path()));
    EXPECT_TRUE(packaged.count(QStringLiteral("usr/bin/tivrel")));
    EXPECT_TRUE(packaged.count(QStringLiteral("usr/lib/udev/rules.d/70-tivrel.rules")));
}

TEST_F(AppPackage, ControlReloadsUdevAndDependsOnQt) {
    QTemporaryDir control;
    ASSERT_TRUE(control.isValid());
    ASSERT_EQ(
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--control"), s_deb, control.path()})
            .code,
        0);
    QFile postinst(control.filePath(QStringLiteral("postinst")));
    ASSERT_TRUE(postinst.open(QIODevice::ReadOnly));
    const QByteArray script = postinst.readAll();
    EXPECT_TRUE(script.contains("udevadm control --reload"));
    EXPECT_TRUE(script.contains("udevadm trigger --subsystem-match=hidraw"));
    // dpkg runs postinst only if it is executable.
    EXPECT_TRUE(postinst.permissions() & QFile::ExeOwner);
    // From dpkg-shlibdeps, not written by hand.
    const QString depends = Field("Depends");
    // And the plugin that draws the skin's SVG pictures, which no library names.
    for (const char* library :
         {"libqt6widgets6", "libqt6dbus6", "libjsoncpp25", "libc6", "libqt6svg6"}) {
        EXPECT_TRUE(depends.contains(QString::fromLatin1(library)))
            << library << ": " << depends.toStdString();
    }
    EXPECT_EQ(Field("Package"), QStringLiteral("tivrel"));
}

TEST_F(AppPackage, UnpackedProgramPrintsItsVersion) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // -x unpacks the files without installing the package.
    ASSERT_EQ(RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), s_deb, root.path()}).code,
              0);
    const ProgramOutcome version =
        RunTool(root.filePath(QStringLiteral("usr/bin/tivrel")), {QStringLiteral("--version")});
    EXPECT_EQ(version.code, 0);
    // The output must be exactly "tivrel ", the control Version and a newline.
    EXPECT_EQ(version.out, QByteArray("tivrel ") + Field("Version").toUtf8() + '\n');
}

TEST_F(AppPackage, LintianFindsNoError) {
    const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
    if (lintian.isEmpty())
        GTEST_SKIP() << "lintian not installed (tools/deps.sh)";
    const ProgramOutcome run =
        RunTool(lintian, {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), s_deb});
    ASSERT_NE(run.code, -1) << "lintian did not finish";
    QStringList errors;
    // Only lines tagged "E: " fail the case; warnings and notes are allowed.
    for (const QByteArray& line : run.out.split('\n')) {
        if (line.startsWith("E: "))
            errors.append(QString::fromUtf8(line));
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
