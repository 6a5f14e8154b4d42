// The program as a desktop citizen: the tray menu's "Start with the desktop
// session" writes the session's autostart entry and takes it away again; a
// draining battery is told once per level and discharge to the notification
// server of the session bus (a recorder of Notify calls on a private bus), not
// at all when the user turned notifications off.

#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariantMap>

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace {

// Both paths come from a build-time macro. The fixtures assert that the files exist before any
// test runs.
const QString kProgram = QStringLiteral(TIVREL_BINARY_DIR "/tivrel");
const QString kDevsim = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim");

// A notification server that keeps what it was asked to show.
class NotifyRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString summary;
        QString body;
        // The id the caller asked to replace, 0 for a new notification.
        uint replaces = 0;
    };
    QList<Shown> shown;

public slots:
    uint Notify(const QString& /*app*/, uint replaces, const QString& /*icon*/,
                const QString& summary, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& /*hints*/, int /*timeout*/) {
        shown.append({summary, body, replaces});
        // The returned id is the call's 1-based position, so the first notification gets id 1,
        // which the low-battery test expects a later one to replace.
        return static_cast<uint>(shown.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

class AppDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram)) << "build tivrel first";
        // The runtime, home and output directories are temporary and removed with the fixture, so
        // no test sees another test's settings or autostart entry.
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid() && m_out.isValid());
        m_env = ProgramEnvironment(m_runtime, m_home);
    }
    void TearDown() override { KillIfRunning({&m_program}); }

    // Runs the program on simulated devices with the script to its end.
    int RunScript(const QString& script) {
        m_program.setProcessEnvironment(m_env);
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(kProgram, {QStringLiteral("--simulate"), QStringLiteral("--ui-script"),
                                   WriteUiScript(m_out, script)});
        // -1 covers a failed start, a run longer than 60 s and a crash; otherwise the script's
        // exit code is returned, and the error output is kept for failure messages.
        if (!m_program.waitForStarted(10000) || !m_program.waitForFinished(60000))
            return -1;
        m_errors = QString::fromUtf8(m_program.readAllStandardError());
        return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
    }
    QString AutostartEntry() const {
        return m_home.filePath(QStringLiteral("config/autostart/org.tivrel.Tivrel.desktop"));
    }

    QTemporaryDir m_runtime, m_home, m_out;
    QProcessEnvironment m_env;
    QProcess m_program;
    QString m_errors;
};

TEST_F(AppDesktop, TrayMenuTurnsAutostartOnAndOff) {
    // The same script toggles the entry: the first run writes it, and the second removes it.
    const QString choose = QStringLiteral("menu autostart_menu\nquit\n");
    ASSERT_EQ(RunScript(choose), 0) << m_errors.toStdString();
    QFile entry(AutostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly)) << m_errors.toStdString();
    const QByteArray text = entry.readAll();
    entry.close();
    EXPECT_TRUE(text.contains("\nExec=")) << text.constData();
    EXPECT_TRUE(text.contains(" --tray\n")) << text.constData();

    ASSERT_EQ(RunScript(choose), 0) << m_errors.toStdString();
    EXPECT_FALSE(QFile::exists(AutostartEntry()));
}

class AppNotifications : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram) && QFile::exists(kDevsim)) << "build tivrel first";
        // Without a private bus these tests cannot observe notifications, so they are skipped
        // instead of failed.
        if (m_bus.Address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid() && m_root.isValid());
        QDBusConnection server =
            QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("notify-recorder"));
        ASSERT_TRUE(server.isConnected());
        // The well-known name and object are registered before the program starts, so its Notify
        // calls reach the recorder.
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &m_recorder, QDBusConnection::ExportAllSlots));
        m_devsim.start(kDevsim, {QStringLiteral("--root"), m_root.path()});
        ASSERT_TRUE(m_devsim.waitForStarted(10000));
        m_env = ProgramEnvironment(m_runtime, m_home, true);
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        m_env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), m_root.path());
    }
    void TearDown() override {
        KillIfRunning({&m_program, &m_devsim});
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-recorder"));
    }

    std::string Devsim(const std::string& line) {
        m_devsim.write((line + "\n").c_str());
        // Waits up to 100 x 50 ms = 5 s for a reply line. With none, the trimmed read is empty and
        // the caller's "ok" check fails.
        for (int i = 0; i < 100 && !m_devsim.canReadLine(); ++i)
            m_devsim.waitForReadyRead(50);
        return m_devsim.readLine().trimmed().toStdString();
    }
    // The program with the mouse on its cable, once it has read the mouse.
    void StartWithMouse(const std::string& path = "cable", const QString& script = {}) {
        ASSERT_EQ(Devsim("plug mouse " + path), "ok");
        m_program.setProcessEnvironment(m_env);
        // Both output streams go into m_log, where the startup wait looks for "mouse read".
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args;
        if (!script.isEmpty())
            args << QStringLiteral("--ui-script") << WriteUiScript(m_runtime, script);
        m_program.start(kProgram, args);
        ASSERT_TRUE(m_program.waitForStarted(10000));
        ASSERT_TRUE(Wait([this] { return m_log.contains("mouse read"); }, 15000))
            << m_log.constData();
    }
    // Serves the recorder's calls while waiting, by the clock.
    bool Wait(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        // The test's own event loop must run during the wait, or the recorder could not answer the
        // program's D-Bus calls. The program's output is collected each round, and done() is
        // checked once more after the loop.
        while (clock.elapsed() < timeoutMs && !done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_program.waitForReadyRead(20);
            m_log += m_program.readAll();
        }
        return done();
    }
    qsizetype ShownCount() const { return m_recorder.shown.size(); }

    PrivateBus m_bus;
    NotifyRecorder m_recorder;
    QTemporaryDir m_runtime, m_home, m_root;
    QProcessEnvironment m_env;
    QProcess m_devsim, m_program;
    QByteArray m_log;
};

// The page reads the status every two seconds: 5 s is enough for a change to be seen.
constexpr int kStatusSeenMs = 5000;

TEST_F(AppNotifications, LowBatteryIsToldOncePerDischarge) {
    StartWithMouse();
    ASSERT_EQ(Devsim("status mouse 14 0"), "ok");
    // A level of 14 in the status gives one notification whose body shows "14 %".
    ASSERT_TRUE(Wait([this] { return ShownCount() == 1; }, kStatusSeenMs)) << m_log.constData();
    EXPECT_EQ(m_recorder.shown[0].summary, QStringLiteral("Battery low"));
    EXPECT_TRUE(m_recorder.shown[0].body.contains(QLatin1String("14 %")))
        << m_recorder.shown[0].body.toStdString();

    ASSERT_EQ(Devsim("status mouse 13 0"), "ok");
    // A predicate that is never true turns Wait into a pause that still serves the bus. The lower
    // level 13 in the same discharge must not add a notification.
    Wait([] { return false; }, kStatusSeenMs);
    EXPECT_EQ(ShownCount(), 1);

    // A status of 50 1 between the two 14 0 statuses starts a new discharge, so the low level is
    // told again.
    ASSERT_EQ(Devsim("status mouse 50 1"), "ok");
    Wait([] { return false; }, kStatusSeenMs);
    ASSERT_EQ(Devsim("status mouse 14 0"), "ok");
    ASSERT_TRUE(Wait([this] { return ShownCount() == 2; }, kStatusSeenMs)) << m_log.constData();
    // The same bubble again, not a second one beside it.
    EXPECT_EQ(m_recorder.shown[1].replaces, 1u);
    // A further pause confirms that no third notification follows.
    Wait([] { return false; }, 2500);
    EXPECT_EQ(ShownCount(), 2);
}

// Behind the receiver a mouse that goes out of reach is told; one by cable that is
// unplugged is the user's own doing and is not.
TEST_F(AppNotifications, AMouseThatStoppedAnsweringIsTold) {
    // After the receiver's link goes off, one "Device not answering" is expected. Plugging in and
    // then unplugging the cable afterwards must not add another.
    StartWithMouse("receiver");
    ASSERT_EQ(Devsim("link mouse off"), "ok");
    ASSERT_TRUE(Wait([this] { return ShownCount() == 1; }, 10000)) << m_log.constData();
    EXPECT_EQ(m_recorder.shown[0].summary, QStringLiteral("Device not answering"));
    ASSERT_EQ(Devsim("link mouse on"), "ok");
    ASSERT_EQ(Devsim("plug mouse cable"), "ok");
    Wait([] { return false; }, 3000);
    ASSERT_EQ(Devsim("unplug mouse cable"), "ok");
    Wait([] { return false; }, 3000);
    EXPECT_EQ(ShownCount(), 1) << m_log.constData();
}

TEST_F(AppNotifications, AWriteTheMouseRefusedIsTold) {
    StartWithMouse("cable", QStringLiteral("select system_Op_tab\n"
                                           "waitfor polling_rate_option_1\n"
                                           "wait 2000\n"
                                           "click polling_rate_option_1\n"
                                           "wait 6000\n"
                                           "quit\n"));
    // The fault is set while the script is still in its 2 s wait, before the click writes the
    // polling rate.
    ASSERT_EQ(Devsim("fault mouse ff 1 6"), "ok");
    ASSERT_TRUE(Wait([this] { return ShownCount() >= 1; }, 10000)) << m_log.constData();
    EXPECT_EQ(m_recorder.shown[0].summary, QStringLiteral("Change not taken"));
    EXPECT_FALSE(m_recorder.shown[0].body.isEmpty());
}

TEST_F(AppNotifications, TurnedOffTellsNothing) {
    const QString settings = m_home.filePath(QStringLiteral("config/tivrel/tivrel.conf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).absolutePath()));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Notifications are turned off in the settings before the program starts; the 4 level below
    // must then show nothing.
    file.write("[notifications]\nenabled=false\n");
    file.close();
    StartWithMouse();
    ASSERT_EQ(Devsim("status mouse 4 0"), "ok");
    Wait([] { return false; }, kStatusSeenMs);
    EXPECT_EQ(ShownCount(), 0);
}

} // namespace

#include "TestAppDesktop.moc"
