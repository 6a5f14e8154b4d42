// The built program and tivrel-ctl against tivrel-devsim, on a session bus of the
// test's own: the device list follows the mouse, a setting changed from the shell
// reaches the profile file and the mouse, profiles switch, the battery shows, wrong
// calls are refused while the program runs on, and without the program the client
// says how to start it.

#include "support/MouseMemoryDump.h"
#include "support/MouseProfiles.h"
#include "support/ProgramEnvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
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
#include <functional>

namespace {

// The three built programs are looked up under TIVREL_BINARY_DIR, and SetUp ends each test with
// "build tivrel first" when any of them is missing.
const QString kProgram = QStringLiteral(TIVREL_BINARY_DIR "/tivrel");
const QString kDevsim = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim");
const QString kCtl = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-ctl");
// This folder sits under the temporary home and holds the mouse's *.Json profiles and
// ProfileList.ini, which ProfilePath and the profile-switch test read.
const QString kMouseFolder = QStringLiteral("data/Dorezed A-20D Ivida/mouse");
// The outcome of one tivrel-ctl run. code stays -1 when the run timed out or ended by a signal.
// The tests expect 0 for success, 1 for a refused call, 2 for a usage error and 3 when the program
// cannot be reached.
struct CtlRun {
    int code = -1;
    QString out;
    QString err;
};

// Each test gets its own dbus-daemon, a devsim with an empty device root, and one environment
// pointing at both. The program itself is not started here, so a test calls StartProgram or
// StartWithMouse first.
class AppDeviceApi : public ::testing::Test {
protected:
    // Order matters here. The bus address must be read before m_env is built, and devsim must
    // answer "list" with "none" so every test begins with nothing plugged.
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram) && QFile::exists(kDevsim) && QFile::exists(kCtl))
            << "build tivrel first";
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid() && m_root.isValid());
        // A session bus of the test's own: the program's name is free and nobody else
        // hears it.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        ASSERT_TRUE(m_bus.waitForStarted(10000));
        // The daemon prints its address as the first stdout line. Up to 100 waits of 50 ms give it
        // about five seconds.
        for (int i = 0; i < 100 && !m_bus.canReadLine(); ++i)
            m_bus.waitForReadyRead(50);
        m_address = QString::fromUtf8(m_bus.readLine().trimmed());
        ASSERT_FALSE(m_address.isEmpty());

        // devsim takes one command per stdin line and answers each with one line, as Devsim relies
        // on.
        m_devsim.start(kDevsim, {QStringLiteral("--root"), m_root.path()});
        ASSERT_TRUE(m_devsim.waitForStarted(10000));
        ASSERT_EQ(Devsim("list"), "none");

        // The program, the watch process and every Ctl call without an explicit environment all
        // share m_env, so they reach the same bus and device root.
        m_env = ProgramEnvironment(m_runtime, m_home, true);
        m_env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), m_root.path());
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_program.setProcessEnvironment(m_env);
        // Channels are merged so that the readAll in Eventually collects stdout and stderr alike
        // into m_log, which is printed when an assertion fails.
        m_program.setProcessChannelMode(QProcess::MergedChannels);
    }

    // The watch process gets SIGTERM on its own before all four processes are handed to
    // KillIfRunning.
    void TearDown() override {
        if (m_watch.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(m_watch.processId()), SIGTERM);
        KillIfRunning({&m_watch, &m_program, &m_devsim, &m_bus});
    }

    // Writes one command and returns devsim's one-line answer, trimmed, after waiting about five
    // seconds at most. With no answer, readLine gives nothing and the result is an empty string,
    // which the callers' comparisons then report.
    std::string Devsim(const std::string& line) {
        m_devsim.write((line + "\n").c_str());
        for (int i = 0; i < 100 && !m_devsim.canReadLine(); ++i)
            m_devsim.waitForReadyRead(50);
        return m_devsim.readLine().trimmed().toStdString();
    }

    // Runs tivrel-ctl to the end with m_env, or with env when one is given. After 30 s it is
    // killed and the returned run keeps code -1 with empty out and err. A crash also gives -1, but
    // its output is still read.
    CtlRun Ctl(const QStringList& args, const QProcessEnvironment* env = nullptr) {
        QProcess ctl;
        ctl.setProcessEnvironment(env ? *env : m_env);
        ctl.start(kCtl, args);
        CtlRun run;
        if (!ctl.waitForFinished(30000)) {
            ctl.kill();
            ctl.waitForFinished();
            return run;
        }
        run.code = ctl.exitStatus() == QProcess::NormalExit ? ctl.exitCode() : -1;
        run.out = QString::fromUtf8(ctl.readAllStandardOutput());
        run.err = QString::fromUtf8(ctl.readAllStandardError());
        return run;
    }

    // Polls until the condition holds, keeping the program's log read.
    bool Eventually(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (done())
                return true;
            m_program.waitForReadyRead(50);
            m_log += m_program.readAll();
        }
        // The condition is checked once more after the deadline, so a change during the last 50 ms
        // wait still counts. With a condition that is always false, the call is a timed pause that
        // still drains the log.
        return done();
    }

    void StartProgram() {
        m_program.start(kProgram, {});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }
    // The program with the mouse on its cable, read (its settings answer).
    void StartWithMouse() {
        StartProgram();
        ASSERT_EQ(Devsim("plug mouse cable"), "ok");
        // The program counts as ready once a get of dpi.active exits 0, retried for up to 15 s.
        // Each try is a whole tivrel-ctl run.
        ASSERT_TRUE(Eventually(
            [this] {
                return Ctl({QStringLiteral("get"), QStringLiteral("mouse"),
                            QStringLiteral("dpi.active")})
                           .code == 0;
            },
            15000))
            << m_log.constData();
    }

    // watch runs in the background with m_env. Its output is read only by WatchShows.
    void StartWatch() {
        m_watch.setProcessEnvironment(m_env);
        m_watch.start(kCtl, {QStringLiteral("watch")});
        ASSERT_TRUE(m_watch.waitForStarted(10000));
        // Its match rules are in place once the bus answers it; a short pause is enough.
        m_watch.waitForReadyRead(500);
    }
    // Appends watch's stdout to m_watched until text appears in it or the time runs out. m_watched
    // is never cleared, so text seen earlier in the same test still matches.
    bool WatchShows(const QString& text, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs && !m_watched.contains(text)) {
            m_watch.waitForReadyRead(50);
            m_watched += QString::fromUtf8(m_watch.readAllStandardOutput());
        }
        return m_watched.contains(text);
    }

    // Returns the first *.Json file in entryList's order, or an empty string when there is none.
    // FileBytes on an empty path gives empty bytes.
    QString ProfilePath() {
        const QDir folder(m_home.filePath(kMouseFolder));
        const QStringList files = folder.entryList({QStringLiteral("*.Json")}, QDir::Files);
        return files.isEmpty() ? QString() : folder.filePath(files.first());
    }
    // The result is empty both when the file cannot be opened and when the file is empty.
    QByteArray FileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Reads Device[0].DPIStages.StageDPIs[stage].StageDPIX with a zero-based stage. Any missing
    // level yields an undefined value and so -1. For example, stage 1 is the second record, which
    // the shell calls dpi.stage.2.
    int FileStageDpi(const QString& path, int stage) {
        const QJsonObject profile = QJsonDocument::fromJson(FileBytes(path)).object();
        return profile
            .value(QStringLiteral("Device"))[0][QStringLiteral("DPIStages")][QStringLiteral(
                "StageDPIs")][stage][QStringLiteral("StageDPIX")]
            .toInt(-1);
    }
    // Takes devsim's dump of "read mouse 0 80" and uses the same zero-based stage numbering as
    // FileStageDpi.
    int MouseStageDpi(int stage) { return StageDpiInMouseDump(Devsim("read mouse 0 80"), stage); }
    // Output that does not parse as a JSON object gives an empty object, so later value lookups
    // fail their comparisons instead of crashing.
    QJsonObject InfoJson() {
        const CtlRun info =
            Ctl({QStringLiteral("info"), QStringLiteral("mouse"), QStringLiteral("--json")});
        return QJsonDocument::fromJson(info.out.toUtf8()).object();
    }

    // m_root is the device root shared by devsim (--root) and the program (TIVREL_DEVICE_ROOT).
    // All three directories are removed with the fixture.
    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    QTemporaryDir m_root;
    QProcess m_bus;
    QString m_address;
    QProcess m_devsim;
    QProcess m_program;
    QProcess m_watch;
    QProcessEnvironment m_env;
    // m_log grows only inside Eventually, and m_watched only inside WatchShows.
    QByteArray m_log;
    QString m_watched;
};

TEST_F(AppDeviceApi, ListsTheMouseAndFollowsItsPath) {
    StartWithMouse();
    const CtlRun list = Ctl({QStringLiteral("list")});
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    // The text form of list is tab-separated and starts with the device id and then "mouse".
    EXPECT_TRUE(list.out.startsWith(QStringLiteral("mouse-cable\tmouse\t")))
        << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QLatin1String("connected")));

    // watch is started before the receiver is plugged, so it sees the removal and the addition as
    // they happen.
    StartWatch();
    ASSERT_EQ(Devsim("plug mouse receiver"), "ok");
    // This 300 ms pause, which keeps draining the log, separates the receiver's arrival from the
    // cable's removal.
    Eventually([] { return false; }, 300);
    ASSERT_EQ(Devsim("unplug mouse cable"), "ok");
    EXPECT_TRUE(WatchShows(QStringLiteral("mouse-cable removed"), 5000)) << m_watched.toStdString();
    EXPECT_TRUE(WatchShows(QStringLiteral("mouse-receiver added"), 5000))
        << m_watched.toStdString();
    // After both changes, the JSON list must hold exactly one device, and that device must be the
    // receiver.
    EXPECT_TRUE(Eventually(
        [this] {
            const CtlRun now = Ctl({QStringLiteral("--json"), QStringLiteral("list")});
            const QJsonArray devices = QJsonDocument::fromJson(now.out.toUtf8()).array();
            return devices.size() == 1 &&
                   devices[0][QStringLiteral("id")] == QStringLiteral("mouse-receiver");
        },
        5000));
    EXPECT_EQ(InfoJson().value(QStringLiteral("path")).toString(), QStringLiteral("receiver"));

    ::kill(static_cast<pid_t>(m_watch.processId()), SIGTERM);
    ASSERT_TRUE(m_watch.waitForFinished(5000));
    // watch is expected to end by itself with exit code 0 on SIGTERM.
    EXPECT_EQ(m_watch.exitCode(), 0);
}

TEST_F(AppDeviceApi, ADpiStageSetFromTheShellReachesFileAndMouse) {
    StartWithMouse();
    const CtlRun set = Ctl({QStringLiteral("set"), QStringLiteral("mouse"),
                            QStringLiteral("dpi.stage.2"), QStringLiteral("1650")});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    // Rounded as the slider rounds; stage 2 is the second record.
    const QString profile = ProfilePath();
    EXPECT_EQ(FileStageDpi(profile, 1), 1800);
    EXPECT_EQ(MouseStageDpi(1), 1800);
    const CtlRun get =
        Ctl({QStringLiteral("get"), QStringLiteral("mouse"), QStringLiteral("dpi.stage.2")});
    EXPECT_EQ(get.code, 0);
    EXPECT_EQ(get.out.trimmed(), QStringLiteral("1800"));

    // These snapshots are taken before the out-of-range set. The refusal must leave both the file
    // and the mouse memory byte for byte unchanged and print nothing on stdout.
    const QByteArray file = FileBytes(profile);
    const std::string memory = Devsim("read mouse 0 80");
    const CtlRun refused = Ctl({QStringLiteral("set"), QStringLiteral("mouse"),
                                QStringLiteral("dpi.stage.2"), QStringLiteral("99999")});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("InvalidValue"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(FileBytes(profile), file);
    EXPECT_EQ(Devsim("read mouse 0 80"), memory);
}

TEST_F(AppDeviceApi, AProfileSwitchFromTheShellWritesTheProfile) {
    // Two profiles before the start; the second holds stage 2 at 3000 DPI.
    ASSERT_TRUE(
        WriteMouseProfiles(m_home.filePath(kMouseFolder),
                           {{QStringLiteral("Profile1"), 0}, {QStringLiteral("Profile2"), 3000}}));
    // The file is never opened. Only its fileName is used, later on, to read the index.
    const QFile index(m_home.filePath(kMouseFolder + QStringLiteral("/ProfileList.ini")));

    StartWithMouse();
    const CtlRun before = Ctl({QStringLiteral("profile"), QStringLiteral("mouse")});
    // The active profile is marked with "* " and the others are indented by two spaces, in list
    // order.
    EXPECT_EQ(before.out, QStringLiteral("* Profile1\n  Profile2\n"));
    // The mouse must not already hold 3000 here, so the 3000 read after the switch shows that the
    // switch wrote it.
    EXPECT_NE(MouseStageDpi(1), 3000);

    const CtlRun unknown =
        Ctl({QStringLiteral("profile"), QStringLiteral("mouse"), QStringLiteral("Profile9")});
    // An unknown profile name is refused with exit code 1 before any switch.
    EXPECT_EQ(unknown.code, 1);
    const CtlRun switched =
        Ctl({QStringLiteral("profile"), QStringLiteral("mouse"), QStringLiteral("Profile2")});
    ASSERT_EQ(switched.code, 0) << switched.err.toStdString();
    EXPECT_EQ(MouseStageDpi(1), 3000);
    EXPECT_EQ(InfoJson().value(QStringLiteral("activeProfile")).toString(),
              QStringLiteral("Profile2"));
    // The window's list keeps the choice.
    EXPECT_EQ(QJsonDocument::fromJson(FileBytes(index.fileName()))
                  .object()
                  .value(QStringLiteral("profileselect"))
                  .toInt(),
              1);
}

TEST_F(AppDeviceApi, TheBatteryShowsAsTheMouseReportsIt) {
    StartWithMouse();
    StartWatch();
    ASSERT_EQ(Devsim("status mouse 15 0"), "ok");
    // The clock starts right after the status change. The 4000 ms bound is two periods of the
    // page's two-second reading.
    QElapsedTimer clock;
    clock.start();
    // The page reads the status every two seconds.
    EXPECT_TRUE(Eventually(
        [this] { return InfoJson().value(QStringLiteral("battery")).toInt() == 15; }, 4000));
    EXPECT_LT(clock.elapsed(), 4000);
    // watch has to report the new level for the device by its id, not only the info call.
    EXPECT_TRUE(WatchShows(QStringLiteral("mouse-cable Battery=15"), 3000))
        << m_watched.toStdString();
}

// Wrong devices, keys, types and sizes: clear errors, nothing written, the program
// answers on.
TEST_F(AppDeviceApi, WrongCallsAreRefusedAndChangeNothing) {
    StartWithMouse();
    const QString profile = ProfilePath();
    // These are the baseline that every refused call below must leave unchanged.
    const QByteArray file = FileBytes(profile);
    const std::string memory = Devsim("read mouse 0 80");

    const CtlRun noDevice =
        Ctl({QStringLiteral("get"), QStringLiteral("keyboard"), QStringLiteral("dpi.active")});
    EXPECT_EQ(noDevice.code, 1);
    EXPECT_TRUE(noDevice.err.contains(QLatin1String("no device keyboard")))
        << noDevice.err.toStdString();
    const CtlRun noKey = Ctl({QStringLiteral("set"), QStringLiteral("mouse"),
                              QStringLiteral("dpi.turbo"), QStringLiteral("1")});
    EXPECT_EQ(noKey.code, 1);
    EXPECT_TRUE(noKey.err.contains(QLatin1String("NoSuchSetting"))) << noKey.err.toStdString();

    // A direct connection named "test" sends calls the shell client would not build, and it is
    // closed again by that name afterwards.
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("test"));
    ASSERT_TRUE(bus.isConnected());
    const QString root = QStringLiteral("/org/tivrel/Tivrel");
    const QString mouse = root + QStringLiteral("/device/mouse_cable");
    const QString device = QStringLiteral("org.tivrel.Tivrel.Device");
    // A 1 << 20 = 1048576-character string serves as an oversized value, key and profile name in
    // turn.
    const QString mega(1 << 20, QLatin1Char('x'));
    // Each row gives an object path, a method, its arguments and the exact error name expected. A
    // value wrapped in QDBusVariant is refused with the program's own error names. The plain 1650
    // has the wrong argument type and must come back as InvalidArgs.
    const struct {
        QString path;
        const char* method;
        QList<QVariant> args;
        const char* error;
    } cases[] = {
        {root + QStringLiteral("/device/keyboard_cable"),
         "GetSetting",
         {QStringLiteral("dpi.active")},
         "org.tivrel.Tivrel.Error.NoSuchDevice"},
        {mouse,
         "SetSetting",
         {QStringLiteral("dpi.stage.2"), QVariant::fromValue(QDBusVariant(QStringLiteral("1650")))},
         "org.tivrel.Tivrel.Error.InvalidValue"},
        {mouse,
         "SetSetting",
         {QStringLiteral("dpi.stage.2.enabled"), QVariant::fromValue(QDBusVariant(1))},
         "org.tivrel.Tivrel.Error.InvalidValue"},
        {mouse,
         "SetSetting",
         {QStringLiteral("dpi.stage.2"), 1650},
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {mouse,
         "SetSetting",
         {QStringLiteral("lighting.mode"), QVariant::fromValue(QDBusVariant(mega))},
         "org.tivrel.Tivrel.Error.InvalidValue"},
        {mouse, "GetSetting", {mega}, "org.tivrel.Tivrel.Error.NoSuchSetting"},
        {mouse, "SelectProfile", {mega}, "org.tivrel.Tivrel.Error.InvalidValue"},
    };
    for (const auto& c : cases) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.tivrel.Tivrel"),
                                                           c.path, device, QLatin1String(c.method));
        call.setArguments(c.args);
        // The call blocks for up to 10 s. A reply that never comes shows up as a different error
        // name and fails that row.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        EXPECT_EQ(reply.errorName(), QLatin1String(c.error))
            << c.method << " " << reply.errorMessage().toStdString();
        // Every refusal must also carry a readable message.
        EXPECT_FALSE(reply.errorMessage().isEmpty()) << c.method;
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("test"));

    // After all the refusals the program still answers and runs, and the file and mouse memory
    // match the snapshots.
    EXPECT_EQ(Ctl({QStringLiteral("list")}).code, 0);
    EXPECT_EQ(m_program.state(), QProcess::Running);
    EXPECT_EQ(FileBytes(profile), file);
    EXPECT_EQ(Devsim("read mouse 0 80"), memory);
}

// The program is never started here. m_env reaches a running bus without it, and noBus points at a
// socket path under the device root that the test never creates.
TEST_F(AppDeviceApi, WithoutTheProgramTheClientSaysHowToStartIt) {
    QProcessEnvironment noBus = m_env;
    noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                 QStringLiteral("unix:path=") + m_root.filePath(QStringLiteral("no-bus")));
    const QProcessEnvironment* envs[] = {&m_env, &noBus};
    for (const QProcessEnvironment* env : envs) {
        for (const QStringList& args :
             {QStringList{QStringLiteral("list")},
              QStringList{QStringLiteral("set"), QStringLiteral("dpi.active"), QStringLiteral("2")},
              QStringList{QStringLiteral("watch")}}) {
            const CtlRun run = Ctl(args, env);
            // Code 3 is expected in both environments, including for a set that names no device
            // and for the long-running watch.
            EXPECT_EQ(run.code, 3) << args.join(' ').toStdString();
            EXPECT_TRUE(run.err.contains(QLatin1String("tivrel --tray"))) << run.err.toStdString();
        }
    }
    // Usage comes before the program is looked for.
    const struct {
        QStringList args;
        int code;
    } usage[] = {
        {{QStringLiteral("--help")}, 0},
        {{}, 2},
        {{QStringLiteral("frobnicate")}, 2},
        {{QStringLiteral("--bogus"), QStringLiteral("list")}, 2},
        {{QStringLiteral("set"), QStringLiteral("mouse")}, 2},
        {{QStringLiteral("list"), QStringLiteral("extra")}, 2},
    };
    // These runs also have no program behind them. So --help giving 0 and each malformed line
    // giving 2, rather than 3, shows that arguments are judged before the program is looked for.
    for (const auto& u : usage) {
        EXPECT_EQ(Ctl(u.args).code, u.code) << u.args.join(' ').toStdString();
    }
}

} // namespace
