// The built program under the sanitizers. A seeded random walk against tivrel-devsim
// of plugs, unplugs, lost links, device events and every fault kind, with bus calls
// meanwhile: afterwards, with the faults gone and the mouse plugged again, a change
// in the window still reaches the mouse, every bus call was answered in time. A
// logout (SIGTERM) while a dialog, a question box or the tray menu is open. Each ends
// orderly without a sanitizer report.

#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"
#include "support/SoakWalk.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

const QString kProgram = QStringLiteral(TIVREL_BINARY_DIR "/tivrel");
const QString kDevsim = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim");
constexpr int kSteps = 300;

// Kept in the log by the sanitizers when they find something.
constexpr const char* kSanitizerMarks[] = {"AddressSanitizer", "LeakSanitizer", "runtime error:"};

class AppSanitized : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram) && QFile::exists(kDevsim)) << "build tivrel first";
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid() && m_root.isValid());
        if (m_bus.Address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        QProcessEnvironment env = ProgramEnvironment(m_runtime, m_home, true);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        m_program.setProcessEnvironment(env);
        // Into a file: a pipe the test does not empty while it waits on a bus call would
        // stop the program at its next line of output.
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        m_program.setStandardOutputFile(m_home.filePath(QStringLiteral("program.log")));
    }

    void TearDown() override { KillIfRunning({&m_program, &m_devsim}); }

    void StartDevsim() {
        m_devsim.setProcessChannelMode(QProcess::SeparateChannels);
        m_devsim.start(kDevsim, {QStringLiteral("--root"), m_root.path()});
        ASSERT_TRUE(m_devsim.waitForStarted(10000));
        ASSERT_EQ(Devsim("list"), "none");
        QProcessEnvironment env = m_program.processEnvironment();
        env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), m_root.path());
        m_program.setProcessEnvironment(env);
    }

    QString WriteScript(const QString& text) { return WriteUiScript(m_home, text); }

    std::string Devsim(const std::string& line) {
        m_devsim.write((line + "\n").c_str());
        for (int i = 0; i < 200 && !m_devsim.canReadLine(); ++i)
            m_devsim.waitForReadyRead(50);
        Drain();
        return m_devsim.readLine().trimmed().toStdString();
    }

    // Keeps the program's output flowing while the test does other things.
    void Drain() {
        if (!m_logFile.isOpen()) {
            m_logFile.setFileName(m_home.filePath(QStringLiteral("program.log")));
            if (!m_logFile.open(QIODevice::ReadOnly))
                return;
        }
        m_log += m_logFile.readAll();
    }
    void Pause(int ms) {
        QThread::msleep(static_cast<unsigned long>(ms));
        Drain();
    }
    void StartProgram(const QStringList& args) {
        m_logFile.close();
        m_log.clear();
        m_program.start(kProgram, args);
    }
    // The end of the log, for failure messages.
    QByteArray Tail() const { return m_log.right(20000); }

    bool LogShowsAfter(qsizetype from, const QByteArray& text, int timeoutMs) {
        for (int waited = 0; waited < timeoutMs && m_log.indexOf(text, from) < 0; waited += 20) {
            Pause(20);
        }
        return m_log.indexOf(text, from) >= 0;
    }

    // The program's end: its status (-1 when it did not end in time or crashed).
    int WaitForEnd() {
        // Output read on the way may have seen the end already.
        if (m_program.state() != QProcess::NotRunning && !m_program.waitForFinished(60000))
            return -1;
        Drain();
        return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
    }
    bool EndedOrderly() const { return m_log.contains(QStringLiteral("退出测试").toUtf8()); }
    static void ExpectNoSanitizerReport(const QByteArray& log) {
        for (const char* mark : kSanitizerMarks) {
            EXPECT_FALSE(log.contains(mark)) << log.mid(log.indexOf(mark), 20000).constData();
        }
    }

    bool MouseChangesFrom(const std::string& before, int timeoutMs) {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            if (Devsim("read mouse 14 63") != before)
                return true;
            Pause(100);
        }
        return false;
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    QTemporaryDir m_root;
    PrivateBus m_bus;
    QProcess m_devsim;
    QProcess m_program;
    QFile m_logFile;
    QByteArray m_log;
};

TEST_F(AppSanitized, ARandomWalkOfFaultsLeavesTheProgramWhole) {
    const char* seedText = std::getenv("TIVREL_SOAK_SEED");
    const std::uint32_t seed =
        seedText ? static_cast<std::uint32_t>(std::strtoul(seedText, nullptr, 0)) : 20261214u;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TIVREL_SOAK_SEED repeats it)");

    const QString go = m_home.filePath(QStringLiteral("go"));
    const QString script = WriteScript(QStringLiteral("waitfile %1\n"
                                                      "select system_Op_tab\n"
                                                      "waitfor DPI_slider_2\n"
                                                      "wait 1000\n"
                                                      "drag DPI_slider_2 2400\n"
                                                      "waitfile %1.end\n"
                                                      "quit\n")
                                           .arg(go));
    StartDevsim();
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    StartProgram({QStringLiteral("--ui-script"), script});
    ASSERT_TRUE(m_program.waitForStarted(10000));
    ASSERT_TRUE(LogShowsAfter(0, "mouse read", 30000)) << Tail().constData();

    QDBusConnection bus =
        QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("soak-test"));
    ASSERT_TRUE(bus.isConnected());
    for (int i = 0;
         i < 100 && !bus.interface()->isServiceRegistered(QStringLiteral("org.tivrel.Tivrel"));
         ++i) {
        Pause(50);
    }
    ASSERT_TRUE(bus.interface()->isServiceRegistered(QStringLiteral("org.tivrel.Tivrel")));

    SoakWalk walk(
        seed, [this](const std::string& line) { return Devsim(line); }, bus);
    for (int step = 0; step < kSteps && m_program.state() == QProcess::Running; ++step) {
        walk.Step();
        Drain();
    }
    const SoakWalk::Figures& figures = walk.Results();
    ASSERT_EQ(m_program.state(), QProcess::Running) << "after " << figures.lastStep << "\n"
                                                    << Tail().constData();
    EXPECT_EQ(figures.busUnanswered, 0) << "slowest after " << figures.busSlowestAfter;
    EXPECT_LT(figures.busSlowestMs, 2000) << "after " << figures.busSlowestAfter;
    EXPECT_EQ(figures.devsimSilent, 0);

    // The faults gone and the mouse plugged again by cable alone: it is read, and a
    // change made in the window reaches it.
    walk.Calm();
    for (const char* way :
         {"mouse cable", "mouse receiver", "pad cable", "keyboard cable", "keyboard receiver"})
        Devsim(std::string("unplug ") + way);
    Pause(2000); // the program follows the unplugs
    const qsizetype from = m_log.size();
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    ASSERT_TRUE(LogShowsAfter(from, QStringLiteral("添加一个鼠标设备").toUtf8(), 15000))
        << Tail().constData();
    ASSERT_TRUE(LogShowsAfter(m_log.indexOf(QStringLiteral("添加一个鼠标设备").toUtf8(), from),
                              "mouse read", 15000))
        << Tail().constData();
    const std::string before = Devsim("read mouse 14 63");
    ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));
    EXPECT_TRUE(MouseChangesFrom(before, 15000)) << Tail().constData();
    walk.BusCall();
    EXPECT_EQ(walk.Results().busUnanswered, 0);

    ASSERT_TRUE(QFile(go + QStringLiteral(".end")).open(QIODevice::WriteOnly));
    EXPECT_EQ(WaitForEnd(), 0) << Tail().constData();
    EXPECT_TRUE(m_log.contains("ui-script:5: drag DPI_slider_2 2400: ok")) << Tail().constData();
    ExpectNoSanitizerReport(m_log);

    ASSERT_EQ(Devsim("quit"), "ok");
    ASSERT_TRUE(m_devsim.waitForFinished(10000));
    ExpectNoSanitizerReport(m_devsim.readAllStandardError());
}

// A logout (SIGTERM) while a file dialog, a question box, a modal window or the tray
// menu is open: those end first, then the window, orderly and with status 0. Before,
// the window was closed under the open dialog, whose caller then used what had been
// freed. TIVREL_TERMINATION_ROUNDS repeats each (timing varies from run to run).
TEST_F(AppSanitized, TerminationWithAWindowOpenEndsOrderly) {
    const int rounds = qEnvironmentVariableIsSet("TIVREL_TERMINATION_ROUNDS")
                           ? qEnvironmentVariableIntValue("TIVREL_TERMINATION_ROUNDS")
                           : 1;
    // The last line opens it; the next ones run in its loop.
    for (const char* opening :
         {"click device_export_btn", "click device_import_btn", "click device_add_btn",
          "click device_sub_btn", "menu about_menu", "openmenu",
          "select system_Op_tab\nwaitfor DPI_color_option_2\nclick DPI_color_option_2"}) {
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(std::string(opening) + ", round " + std::to_string(round));
            const QString lines = QString::fromUtf8(opening);
            const int waitLine = static_cast<int>(lines.count(QLatin1Char('\n'))) + 2;
            StartProgram({QStringLiteral("--simulate"), QStringLiteral("--ui-script"),
                          WriteScript(lines + QStringLiteral("\nwait 300\n"
                                                             "wait 30000\nquit\n"))});
            ASSERT_TRUE(m_program.waitForStarted(10000));
            const QByteArray waited =
                QStringLiteral("ui-script:%1: wait 300: ok").arg(waitLine).toUtf8();
            ASSERT_TRUE(LogShowsAfter(0, waited, 30000)) << Tail().constData();
            ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
            EXPECT_EQ(WaitForEnd(), 0) << Tail().constData();
            EXPECT_TRUE(EndedOrderly()) << Tail().constData();
            const QByteArray after = QStringLiteral("ui-script:%1:").arg(waitLine + 1).toUtf8();
            EXPECT_FALSE(m_log.contains(after)) << "ended by the signal, not the script";
            ExpectNoSanitizerReport(m_log);
        }
    }
}

} // namespace
