// The built program against the tivrel-devsim program: the window comes up
// after the first scan, follows the mouse as it is plugged and unplugged, finds
// the keyboard by the ids devsim lists at its root, and a termination
// signal ends it the orderly way.

#include "support/ProgramEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(TIVREL_BINARY_DIR "/tivrel");
const QString kDevsim = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim");

class AppWithDevsim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram) && QFile::exists(kDevsim)) << "build tivrel first";
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid() && m_root.isValid());
        m_devsim.setProcessChannelMode(QProcess::SeparateChannels);
        m_devsim.start(kDevsim, {QStringLiteral("--root"), m_root.path()});
        ASSERT_TRUE(m_devsim.waitForStarted(10000));
        ASSERT_EQ(Devsim("list"), "none");

        QProcessEnvironment env = ProgramEnvironment(m_runtime, m_home, true);
        env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), m_root.path());
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
    }

    void TearDown() override { KillIfRunning({&m_program, &m_devsim}); }

    std::string Devsim(const std::string& line) {
        m_devsim.write((line + "\n").c_str());
        for (int i = 0; i < 100 && !m_devsim.canReadLine(); ++i)
            m_devsim.waitForReadyRead(50);
        return m_devsim.readLine().trimmed().toStdString();
    }

    // Waits for text in the program's log.
    bool LogShows(const QString& text, int timeoutMs = 5000) {
        const QByteArray wanted = text.toUtf8();
        // By the clock: a chatty program ends each wait for output at once.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && !m_log.contains(wanted)) {
            m_program.waitForReadyRead(20);
            m_log += m_program.readAll();
        }
        return m_log.contains(wanted);
    }

    // The stage in use as the mouse's profile file holds it (-1: no file yet).
    int StoredActiveStage() {
        const QDir folder(m_home.filePath(QStringLiteral("data/Dorezed A-20D Ivida/mouse")));
        for (const QString& name : folder.entryList({QStringLiteral("*.Json")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject profile = QJsonDocument::fromJson(file.readAll()).object();
            const QJsonArray sections = profile.value(QStringLiteral("Device")).toArray();
            if (!sections.isEmpty())
                return sections[0]
                    .toObject()
                    .value(QStringLiteral("DPIStages"))
                    .toObject()
                    .value(QStringLiteral("StageActive"))
                    .toInt(-1);
        }
        return -1;
    }
    bool StageBecomes(int stage, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (StoredActiveStage() == stage)
                return true;
            m_program.waitForReadyRead(50);
            m_log += m_program.readAll();
        }
        return StoredActiveStage() == stage;
    }

    // The stage values of profile slot 0 as the mouse holds them.
    std::string MouseStages() { return Devsim("read mouse 14 63"); }
    bool MouseAnswers(const std::string& line, const std::string& wanted, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (Devsim(line) == wanted)
                return true;
            m_program.waitForReadyRead(50);
            m_log += m_program.readAll();
        }
        return Devsim(line) == wanted;
    }
    // Starts the program with a script of --ui-script lines.
    void StartWithScript(const QString& script) {
        const QString path = m_home.filePath(QStringLiteral("script.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
        file.close();
        m_program.start(kProgram, {QStringLiteral("--ui-script"), path});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }
    // The script ran to its quit, every line ok, and the program ended orderly.
    void ExpectScriptEnded(int lines) {
        ASSERT_TRUE(m_program.waitForFinished(60000)) << m_log.constData();
        m_log += m_program.readAll();
        EXPECT_EQ(m_program.exitCode(), 0) << m_log.constData();
        for (int line = 1; line <= lines; ++line) {
            const QByteArray prefix = QStringLiteral("ui-script:%1: ").arg(line).toUtf8();
            const qsizetype at = m_log.indexOf(prefix);
            ASSERT_GE(at, 0) << line << m_log.constData();
            EXPECT_TRUE(m_log.mid(at, m_log.indexOf('\n', at) - at).endsWith(": ok"))
                << line << m_log.constData();
        }
        EXPECT_TRUE(m_log.contains(QStringLiteral("退出测试").toUtf8())) << m_log.constData();
    }

    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    QTemporaryDir m_root;
    QProcess m_devsim;
    QProcess m_program;
    QByteArray m_log;
};

// A DPI button pressed on the mouse changes its memory and reports an event; the
// program reads the mouse again. On the cable and through the receiver.
TEST_F(AppWithDevsim, TheMousesOwnEventsReachThePage) {
    m_program.start(kProgram, {});
    ASSERT_TRUE(m_program.waitForStarted(10000));
    ASSERT_TRUE(LogShows(QStringLiteral("软件标示 "))) << m_log.constData();
    const struct {
        const char* path;
        const char* stageByte;
        int stage;
    } cases[] = {{"cable", "03", 3}, {"receiver", "05", 5}};
    for (const auto& c : cases) {
        ASSERT_EQ(Devsim(std::string("plug mouse ") + c.path), "ok");
        ASSERT_TRUE(LogShows(QStringLiteral("添加一个鼠标设备"))) << m_log.constData();
        // The first read of the mouse comes shortly after the arrival.
        LogShows(QStringLiteral("(nothing)"), 1500);
        ASSERT_NE(StoredActiveStage(), c.stage) << c.path;
        ASSERT_EQ(Devsim(std::string("write mouse 12 ") + c.stageByte), "ok");
        ASSERT_EQ(Devsim(std::string("event mouse ") + c.path + " 0x0481"), "ok");
        EXPECT_TRUE(StageBecomes(c.stage, 1000)) << c.path << m_log.constData();
        ASSERT_EQ(Devsim("write mouse 12 00"), "ok");
        ASSERT_EQ(Devsim(std::string("unplug mouse ") + c.path), "ok");
        ASSERT_TRUE(LogShows(QStringLiteral("删除一个鼠标设备"))) << m_log.constData();
        m_log.clear();
    }
}

TEST_F(AppWithDevsim, FollowsTheMouseAndEndsOnTermination) {
    m_program.start(kProgram, {});
    ASSERT_TRUE(m_program.waitForStarted(10000));
    // Shown by the scanner's first pass, with nothing attached.
    ASSERT_TRUE(LogShows(QStringLiteral("软件标示 "))) << m_log.constData();
    EXPECT_FALSE(m_log.contains("添加一个鼠标设备"));

    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    EXPECT_TRUE(LogShows(QStringLiteral("添加一个鼠标设备"))) << m_log.constData();
    m_log.clear();
    ASSERT_EQ(Devsim("unplug mouse cable"), "ok");
    EXPECT_TRUE(LogShows(QStringLiteral("删除一个鼠标设备"))) << m_log.constData();
    m_log.clear();
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    EXPECT_TRUE(LogShows(QStringLiteral("添加一个鼠标设备"))) << m_log.constData();

    ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(5000));
    m_log += m_program.readAll();
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_TRUE(m_log.contains(QStringLiteral("退出测试").toUtf8())) << m_log.constData();
}

TEST_F(AppWithDevsim, FindsTheSimulatedKeyboardByTheIdsDevsimLists) {
    m_program.start(kProgram, {});
    ASSERT_TRUE(m_program.waitForStarted(10000));
    ASSERT_TRUE(LogShows(QStringLiteral("软件标示 "))) << m_log.constData();
    ASSERT_EQ(Devsim("plug keyboard cable"), "ok");
    EXPECT_TRUE(LogShows(QStringLiteral("添加一个键盘设备"))) << m_log.constData();
    EXPECT_FALSE(m_log.contains("device ids file")) << m_log.constData(); // no warning
}

// A new user's mouse agrees with the factory profile: the first start writes
// nothing. A mouse changed elsewhere gets its profile back when it is plugged in.
TEST_F(AppWithDevsim, TheWindowAndTheMouseAgreeAfterEveryArrival) {
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    const std::string factory = MouseStages();
    m_program.start(kProgram, {});
    ASSERT_TRUE(m_program.waitForStarted(10000));
    ASSERT_TRUE(LogShows(QStringLiteral("mouse read"), 10000)) << m_log.constData();
    EXPECT_FALSE(m_log.contains("profile sent")) << m_log.constData();
    EXPECT_EQ(MouseStages(), factory);

    ASSERT_EQ(Devsim("write mouse 16 60096009"), "ok"); // stage 0 at 2400
    ASSERT_NE(MouseStages(), factory);
    ASSERT_EQ(Devsim("unplug mouse cable"), "ok");
    ASSERT_TRUE(LogShows(QStringLiteral("删除一个鼠标设备"))) << m_log.constData();
    m_log.clear();
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    ASSERT_TRUE(LogShows(QStringLiteral("mouse read"), 5000)) << m_log.constData();
    EXPECT_TRUE(MouseAnswers("read mouse 14 63", factory, 1000)) << m_log.constData();
    EXPECT_TRUE(LogShows(QStringLiteral("status: status_mouse_brought_in_line")))
        << m_log.constData();
}

// A report rate the mouse refuses is told in the status line; once the mouse takes
// writes again the profile goes to it without another click.
TEST_F(AppWithDevsim, ARefusedReportRateIsToldAndSentAgain) {
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    StartWithScript(QStringLiteral("select system_Op_tab\n"
                                   "waitfor polling_rate_option_1\n"
                                   "wait 2000\n"
                                   "click polling_rate_option_1\n"
                                   "wait 6000\n"
                                   "quit\n"));
    ASSERT_TRUE(LogShows(QStringLiteral("mouse read"), 10000)) << m_log.constData();
    ASSERT_EQ(Devsim("fault mouse ff 1 6"), "ok");
    ASSERT_TRUE(LogShows(QStringLiteral("status: status_mouse_write_failed"), 8000))
        << m_log.constData();
    EXPECT_NE(Devsim("read mouse 11 1"), "01");
    ASSERT_EQ(Devsim("fault mouse clear"), "ok");
    EXPECT_TRUE(MouseAnswers("read mouse 11 1", "01", 5000)) << m_log.constData();
    ExpectScriptEnded(6);
}

// With a mouse that takes a second per report, the window still takes clicks while a
// write is under way, and quitting does not wait for the mouse.
TEST_F(AppWithDevsim, ASlowMouseHoldsTheWindowUpNowhere) {
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    StartWithScript(QStringLiteral("select system_Op_tab\n"
                                   "waitfor DPI_slider_2\n"
                                   "wait 2000\n"
                                   "drag DPI_slider_2 2400\n"
                                   "click deng_Op_tab\n"
                                   "click system_Op_tab\n"
                                   "drag DPI_slider_3 4000\n"
                                   "quit\n"));
    ASSERT_TRUE(LogShows(QStringLiteral("mouse read"), 10000)) << m_log.constData();
    ASSERT_EQ(Devsim("fault mouse latency 1000"), "ok");
    ExpectScriptEnded(8);
    // The clicks were handled while the drag's write was still on its way: a window
    // that waited for the mouse would have seen the write's outcome first.
    const qsizetype click = m_log.indexOf("ui-script:5: click deng_Op_tab: ok");
    const qsizetype outcome = m_log.indexOf("status: status_");
    ASSERT_GE(click, 0);
    EXPECT_TRUE(outcome < 0 || click < outcome) << m_log.constData();
}

} // namespace
