// The built program as a process: a second copy leaves at once without a
// window, and --screenshot writes a picture of the main window.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/PrivateBus.h"

#include <gtest/gtest.h>

namespace {

// TIVREL_BINARY_DIR is pasted in as a string literal at compile time, so the tests start the
// tivrel binary of their own build tree.
const QString kProgram = QStringLiteral(TIVREL_BINARY_DIR "/tivrel");

class AppProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram)) << "build tivrel first";
        ASSERT_TRUE(m_runtime.isValid());
        // Qt checks that the runtime folder is open to its owner alone, and the lock file that
        // LockFile names is made in this folder.
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        // The offscreen platform needs no display server, so the window is built and can be
        // pictured on a machine with no screen.
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Profiles and settings of the test's own, not the user's.
        ASSERT_TRUE(m_home.isValid());
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    }
    void Start(QProcess& p, const QStringList& args) {
        // The environment has to be set before start(); the second copy in the bus test only meets
        // the private bus because m_env was changed before this call.
        p.setProcessEnvironment(m_env);
        // Only standard error goes to the test's own error output; standard output stays in the
        // pipe, where the help test reads it.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(kProgram, args);
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // Asks the program to end with SIGTERM and waits up to 5 s, then kills it, so no copy outlives
    // its test. It returns at once when the program has already ended.
    static void Stop(QProcess& p) {
        if (p.state() == QProcess::NotRunning)
            return;
        p.terminate();
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // This is the file the first copy holds while it runs. Its existence is the sign that a second
    // copy will be turned away.
    QString LockFile() const { return QDir(m_runtime.path()).filePath("Dorezed A-20D Ivida.lock"); }

    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    // The --screenshot pictures go to a folder of their own, apart from the program's data and
    // settings.
    QTemporaryDir m_out;
    QProcessEnvironment m_env;
};

TEST_F(AppProcess, SecondCopyExitsWithoutWindow) {
    QProcess first;
    Start(first, {});
    // This polls for up to 200 × 50 ms = 10 s. waitForFinished serves as the pause, and it returns
    // early if the program dies.
    for (int i = 0; i < 200 && !QFile::exists(LockFile()); ++i)
        first.waitForFinished(50);
    ASSERT_TRUE(QFile::exists(LockFile()));
    // The first copy must still be running, so that the second one meets a lock that is held.
    ASSERT_EQ(first.state(), QProcess::Running);

    // Asked for a picture of its window, a second copy has none to take.
    const QString picture = m_out.filePath(QStringLiteral("second.png"));
    QProcess second;
    Start(second, {QStringLiteral("--screenshot"), picture});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(picture));
    // The second copy's exit leaves the first copy running.
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

TEST_F(AppProcess, SecondCopyBringsTheFirstToTheFront) {
    PrivateBus bus;
    // An empty address means the private daemon could not be started, so the test is skipped
    // rather than failed.
    if (bus.Address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tivrel.debug=true"));

    QProcess first;
    first.setProcessEnvironment(m_env);
    // The debug lines of the "tivrel" category go to standard error, so the channels are merged to
    // read them with readAll.
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(kProgram, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    QByteArray log;
    // The output is collected for up to 10 s, because a line may arrive in pieces. "InitWindow"
    // shows that the first copy has a window the second can bring forward.
    for (int i = 0; i < 200 && !log.contains("InitWindow"); ++i) {
        first.waitForReadyRead(50);
        log += first.readAll();
    }
    ASSERT_TRUE(log.contains("InitWindow")) << log.constData();

    QProcess second;
    Start(second, {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);

    // wParam 0 and lParam 1 of the second copy, in hexadecimal.
    const QByteArray fromSecond = QStringLiteral("，0d1d").toUtf8();
    // The test waits up to 100 × 50 ms = 5 s more for the first copy to log the call the second
    // copy sent.
    for (int i = 0; i < 100 && !log.contains(fromSecond); ++i) {
        first.waitForReadyRead(50);
        log += first.readAll();
    }
    EXPECT_TRUE(log.contains(fromSecond)) << log.constData();
    Stop(first);
}

TEST_F(AppProcess, ScreenshotWritesMainWindowPicture) {
    const QString picture = m_out.filePath(QStringLiteral("main.png"));
    QProcess program;
    Start(program, {QStringLiteral("--screenshot"), picture});
    // This allows 30 s, longer than the other waits, because the window has to be built and
    // painted before it exits.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    const QImage image(picture);
    ASSERT_FALSE(image.isNull());
    // Laid out at its working size on the offscreen screen (96 DPI).
    EXPECT_EQ(image.size(), QSize(1000, 640));
}

TEST_F(AppProcess, HelpPrintsOptionsAndExits) {
    QProcess program;
    Start(program, {QStringLiteral("--help")});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    // Each option is checked on its own, and the failure message names the one that is missing.
    for (const char* option : {"--screenshot", "--simulate", "--debug", "--ui-script"})
        EXPECT_TRUE(out.contains(QLatin1String(option))) << option;
}

} // namespace
