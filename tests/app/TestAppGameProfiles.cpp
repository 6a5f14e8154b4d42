// Profiles that follow the game, with the built program on an X server of the test's
// own against tivrel-devsim: a window of the game made active switches the mouse's
// profile (and the mouse), another one switches back after the stability time; copies
// of `sleep` under games' names switch as they start and end; a pending key panel holds
// the switch back until it is done; damaged rules are kept aside; the tray turns it off.

#include "support/MouseMemoryDump.h"
#include "support/MouseProfiles.h"
#include "support/PrivateBus.h"
#include "support/ProgramEnvironment.h"
#include "support/Xvfb.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Runs the built program on an X server and a private D-Bus of the test's own, against the device
// simulator, and checks that game rules switch the mouse's active profile. SetUp writes three
// profiles that differ in stage 1's DPI, registers a notification recorder on the bus and builds
// the program's environment. Each test then writes GameRules.json, starts the program with
// StartWithMouse and drives the X active-window property or copies of `sleep`. The active profile
// is read from the control tool's JSON and the mouse's DPI from the simulator's memory dump, both
// polled through Eventually. Pause pumps the event loop so the recorder answers, and it gathers
// the program's merged output in m_log.
const QString kProgram = QStringLiteral(TIVREL_BINARY_DIR "/tivrel");
const QString kDevsim = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim");
const QString kCtl = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-ctl");
const QString kMouseFolder = QStringLiteral("data/Dorezed A-20D Ivida/mouse");
// Stage 1's DPI in each profile: what the mouse holds tells them apart.
constexpr int kDpi1 = 0; // the factory's
constexpr int kDpi2 = 3000;
constexpr int kDpi3 = 4200;

// The session's notification server: keeps the bodies it was asked to show.
class NotifyRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Held in order of arrival, so the tests can check both how many switches were announced and
    // which came first.
    QStringList bodies;

public slots:
    // Answers with the body's position as the notification id (1 for the first), so each id
    // differs within one test.
    uint Notify(const QString& /*app*/, uint /*replaces*/, const QString& /*icon*/,
                const QString& /*summary*/, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& /*hints*/, int /*timeout*/) {
        bodies.append(body);
        return static_cast<uint>(bodies.size());
    }
    // Advertises body text only, which is all the tests read.
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// Windows on the test's X server and the root property a window manager would set.
class XDesktop {
public:
    // On a connection error this returns early and leaves m_ok false, so callers must check Ok()
    // before creating or activating windows.
    explicit XDesktop(const QString& display) {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        // The first screen's root and root visual serve as the parent and visual of every test
        // window.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_visual = screen->root_visual;
        m_active = Atom("_NET_ACTIVE_WINDOW");
        // Ok holds only when the connection works and the active-window atom could be interned.
        m_ok = m_active != XCB_ATOM_NONE;
    }
    ~XDesktop() { xcb_disconnect(m_connection); }
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool Ok() const { return m_ok; }

    // A window with WM_CLASS instance and class both wmClass.
    xcb_window_t Window(const QByteArray& wmClass) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_visual, 0, nullptr);
        // WM_CLASS holds two NUL-terminated strings, instance then class: "ab" gives "ab\0ab\0", 6
        // bytes.
        const QByteArray value = wmClass + '\0' + wmClass + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS,
                            XCB_ATOM_STRING, 8, static_cast<uint32_t>(value.size()),
                            value.constData());
        xcb_map_window(m_connection, window);
        // Without the round trip, a test could activate the window, or start the program, before
        // the server has created it.
        xcb_aux_sync();
        return window;
    }
    void Activate(xcb_window_t window) {
        // Sets the root's _NET_ACTIVE_WINDOW to one 32-bit window id, as a window manager would;
        // the input focus itself never moves.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_active, XCB_ATOM_WINDOW,
                            32, 1, &window);
        xcb_aux_sync();
    }

private:
    // Each xcb reply is a malloc'd block, which is why std::free releases it here and in Atom.
    void xcb_aux_sync() {
        // A round trip: the server has done everything sent before it.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    // Interns with only_if_exists 0, so the atom is created if needed; a failed request gives
    // XCB_ATOM_NONE.
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_visualid_t m_visual = 0;
    xcb_atom_t m_active = XCB_ATOM_NONE;
    bool m_ok = false;
};

class AppGameProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram) && QFile::exists(kDevsim) && QFile::exists(kCtl))
            << "build tivrel first";
        // A missing Xvfb or dbus-daemon skips the test rather than failing it.
        if (m_x.Display().isEmpty())
            GTEST_SKIP() << "no Xvfb";
        if (m_bus.Address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid() && m_root.isValid() && m_bin.isValid());
        m_desktop = std::make_unique<XDesktop>(m_x.Display());
        ASSERT_TRUE(m_desktop->Ok());
        // A second, named connection plays the notification service; TearDown disconnects it by
        // that name.
        QDBusConnection server =
            QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("notify-recorder"));
        ASSERT_TRUE(server.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(server.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &m_recorder, QDBusConnection::ExportAllSlots));
        // Written before the simulator and the program start, so the program sees these profiles
        // from its first read.
        ASSERT_TRUE(WriteMouseProfiles(m_home.filePath(kMouseFolder),
                                       {{QStringLiteral("Profile1"), kDpi1},
                                        {QStringLiteral("Profile2"), kDpi2},
                                        {QStringLiteral("Profile3"), kDpi3}}));
        // The simulator and the program share this root: TIVREL_DEVICE_ROOT below points the
        // program at it.
        m_devsim.start(kDevsim, {QStringLiteral("--root"), m_root.path()});
        ASSERT_TRUE(m_devsim.waitForStarted(10000));
        m_env = ProgramEnvironment(m_runtime, m_home, true);
        m_env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), m_root.path());
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.Address());
        // The window stays offscreen; the focus is read from the X server.
        m_env.insert(QStringLiteral("DISPLAY"), m_x.Display());
        // Marked as an X11 session with no Wayland display, so the program reads focus from this X
        // server.
        m_env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    void TearDown() override {
        // The game copies die first, then the program and the simulator.
        for (auto& game : m_games)
            KillIfRunning({game.get()});
        KillIfRunning({&m_program, &m_devsim});
        QDBusConnection::disconnectFromBus(QStringLiteral("notify-recorder"));
    }

    // Tests call this before StartWithMouse; QFile closes and flushes when it goes out of scope.
    void WriteRules(const QByteArray& json) {
        QFile file(m_home.filePath(kMouseFolder + QStringLiteral("/GameRules.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
    }

    // One command line, one answer line. It waits up to 100 × 50 ms = 5 s; with no answer the
    // result is empty, so checks against "ok" fail.
    std::string Devsim(const std::string& line) {
        m_devsim.write((line + "\n").c_str());
        for (int i = 0; i < 100 && !m_devsim.canReadLine(); ++i)
            m_devsim.waitForReadyRead(50);
        return m_devsim.readLine().trimmed().toStdString();
    }

    // Polls until the condition holds, keeping the program's log read.
    bool Eventually(const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (done())
                return true;
            Pause(100);
        }
        return done();
    }
    // Each wait is clamped to 1–20 ms of the time left: with 35 ms left it waits 20, with 3 left
    // it waits 3.
    void Pause(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            // The recorder's calls are served meanwhile.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            m_program.waitForReadyRead(
                std::clamp<int>(ms - static_cast<int>(timer.elapsed()), 1, 20));
            // m_log grows for the whole run; the tests search it for the UI script's progress
            // lines.
            m_log += m_program.readAll();
        }
    }

    // The program with the mouse on its cable, once the device API answers for it.
    void StartWithMouse(const QString& script = {}) {
        // The mouse is plugged before the program starts, so the program finds it at startup.
        ASSERT_EQ(Devsim("plug mouse cable"), "ok");
        m_program.setProcessEnvironment(m_env);
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        QStringList args;
        if (!script.isEmpty())
            args << QStringLiteral("--ui-script") << WriteUiScript(m_bin, script);
        m_program.start(kProgram, args);
        ASSERT_TRUE(m_program.waitForStarted(10000));
        // Profile1 answering through the control tool shows that the program is up and has the
        // mouse.
        ASSERT_TRUE(Eventually([this] { return Active() == QLatin1String("Profile1"); }, 20000))
            << m_log.constData();
    }

    // Returns empty on a timeout or a nonzero exit, and Active then parses that as an empty name.
    QString Ctl(const QStringList& args) {
        QProcess ctl;
        ctl.setProcessEnvironment(m_env);
        ctl.start(kCtl, args);
        if (!ctl.waitForFinished(10000) || ctl.exitCode() != 0)
            return {};
        return QString::fromUtf8(ctl.readAllStandardOutput());
    }
    // Any failure gives an empty string, which never equals a profile name.
    QString Active() {
        return QJsonDocument::fromJson(Ctl({QStringLiteral("--json"), QStringLiteral("profile"),
                                            QStringLiteral("mouse")})
                                           .toUtf8())
            .object()
            .value(QStringLiteral("active"))
            .toString();
    }
    // Reads a stretch of the mouse's memory through the simulator and takes stage 1's DPI from it.
    int MouseStageDpi() { return StageDpiInMouseDump(Devsim("read mouse 0 80"), 1); }
    bool Shows(const char* profile, int dpi, int timeoutMs) {
        return Eventually(
            [&] {
                // A dpi of 0 skips reading the mouse, so only the profile's name is checked.
                return Active() == QLatin1String(profile) && (dpi == 0 || MouseStageDpi() == dpi);
            },
            timeoutMs);
    }

    // A copy of sleep under the game's name, started. Running programs are seen machine-wide
    // and the tests run side by side: each test starts names no other test uses.
    QProcess* StartGame(const QString& name) {
        // Each name is copied once into m_bin; the running process carries the copy's file name.
        const QString path = m_bin.filePath(name);
        if (!QFile::exists(path))
            QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path);
        auto game = std::make_unique<QProcess>();
        // The 600-second sleep outlives any test; it ends through EndGame or TearDown.
        game->start(path, {QStringLiteral("600")});
        game->waitForStarted(10000);
        // m_games keeps ownership, so TearDown can kill every game, including ones a test already
        // ended.
        m_games.push_back(std::move(game));
        return m_games.back().get();
    }
    static void EndGame(QProcess* game) { KillIfRunning({game}); }

    Xvfb m_x;
    PrivateBus m_bus;
    NotifyRecorder m_recorder;
    std::unique_ptr<XDesktop> m_desktop;
    QTemporaryDir m_runtime, m_home, m_root, m_bin;
    QProcess m_devsim;
    QProcess m_program;
    std::vector<std::unique_ptr<QProcess>> m_games;
    QProcessEnvironment m_env;
    QByteArray m_log;
};

TEST_F(AppGameProfiles, TheFocusedGameWindowSwitchesAndAnotherSwitchesBackAfterASecond) {
    WriteRules(R"({"rules": [{"program": "tivrel-test-game", "match": "windowClass",
                              "profile": "Profile2", "focusOnly": true}]})");
    // Both windows exist and the editor is active before the program starts, so it starts with no
    // match.
    const xcb_window_t game = m_desktop->Window("tivrel-test-game");
    const xcb_window_t editor = m_desktop->Window("an-editor");
    m_desktop->Activate(editor);
    StartWithMouse();
    // Profile1's stage 1 is the factory's, so the mouse's own value becomes the baseline for
    // switching back.
    const int handDpi = MouseStageDpi();
    // If Profile1 already had Profile2's DPI, the switch to Profile2 could not be seen on the
    // mouse.
    ASSERT_NE(handDpi, kDpi2);

    m_desktop->Activate(game);
    EXPECT_TRUE(Shows("Profile2", kDpi2, 3000)) << m_log.constData();
    // The rules listing shows the loaded rule, with focusOnly shown as "focused".
    EXPECT_EQ(Ctl({QStringLiteral("rules")}),
              QStringLiteral("* mouse\ttivrel-test-game\twindowClass, focused\tProfile2\n"));

    // A brief look elsewhere changes nothing.
    m_desktop->Activate(editor);
    // 400 ms away, then 1200 ms back on the game: the short absence must not start a switch back.
    Pause(400);
    m_desktop->Activate(game);
    Pause(1200);
    EXPECT_EQ(Active(), QStringLiteral("Profile2"));

    m_desktop->Activate(editor);
    // After 500 ms away the profile is still Profile2; only later, within 3 s, does it return.
    Pause(500);
    EXPECT_EQ(Active(), QStringLiteral("Profile2")) << "switched back before the stability time";
    EXPECT_TRUE(Shows("Profile1", handDpi, 3000)) << m_log.constData();
    // Each switch was told, the first with the program that caused it.
    Pause(300);
    ASSERT_EQ(m_recorder.bodies.size(), 2)
        << m_recorder.bodies.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(m_recorder.bodies[0].contains(QLatin1String("Profile2")));
    EXPECT_TRUE(m_recorder.bodies[0].contains(QLatin1String("tivrel-test-game")));
    EXPECT_TRUE(m_recorder.bodies[1].contains(QLatin1String("Profile1")));
}

TEST_F(AppGameProfiles, ProgramsSwitchAsTheyStartAndEndTheLaterStartWinning) {
    // The first rule gives only a program and a profile; the second names its match and focusOnly
    // false.
    WriteRules(R"({"rules": [
        {"program": "tivrel-test-sleeper", "profile": "Profile2"},
        {"program": "tivrel-test-other", "match": "executable", "profile": "Profile3",
         "focusOnly": false}]})");
    StartWithMouse();
    const int handDpi = MouseStageDpi();

    QProcess* first = StartGame(QStringLiteral("tivrel-test-sleeper"));
    EXPECT_TRUE(Shows("Profile2", kDpi2, 6000)) << m_log.constData();
    // Ensures the second game starts clearly later, since the later start is expected to win.
    Pause(200);
    QProcess* second = StartGame(QStringLiteral("tivrel-test-other"));
    EXPECT_TRUE(Shows("Profile3", kDpi3, 6000)) << m_log.constData();

    // Ending the later game goes back to the earlier game's profile, not to Profile1.
    EndGame(second);
    EXPECT_TRUE(Shows("Profile2", kDpi2, 6000)) << m_log.constData();
    EndGame(first);
    EXPECT_TRUE(Shows("Profile1", handDpi, 6000)) << m_log.constData();
}

TEST_F(AppGameProfiles, APendingKeyPanelHoldsTheSwitchUntilItIsDone) {
    WriteRules(R"({"rules": [{"program": "tivrel-test-pending", "profile": "Profile2"}]})");
    // The script's `waitfile` blocks until this file exists, which holds the key panel open until
    // the test creates it.
    const QString go = m_bin.filePath(QStringLiteral("go"));
    // A media key chosen for the side button: applied to the mouse, not yet saved.
    StartWithMouse(QStringLiteral("select key_Op_tab\n"
                                  "waitfor key_0\n"
                                  "select mouse_device_seting_option_1\n"
                                  "click key_3\n"
                                  "waitfor keyset_function_combo\n"
                                  "pick keyset_function_combo 7\n"
                                  "pick keyset_media_combo 1\n"
                                  "waitfor key_butt_keycancel\n"
                                  "waitfile %1\n"
                                  "click key_butt_keycancel\n")
                       .arg(go));
    // Waiting on the program's log line, not the pick, ensures the panel counts as pending before
    // the game starts.
    ASSERT_TRUE(
        // Pending once its Cancel can be pressed (the pick's change reaches the panel after
        // the pick itself is answered).
        Eventually([this] { return m_log.contains(": waitfor key_butt_keycancel: ok"); }, 15000))
        << m_log.constData();

    StartGame(QStringLiteral("tivrel-test-pending"));
    Pause(4500); // two passes of the process list
    EXPECT_EQ(Active(), QStringLiteral("Profile1")) << "switched under a pending key change";

    // Creating the empty file lets the script press Cancel; the temporary QFile closes at the end
    // of the statement.
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(Shows("Profile2", kDpi2, 5000)) << m_log.constData();
}

TEST_F(AppGameProfiles, DamagedRulesAreKeptAsideAndTheProgramRunsOn) {
    const QByteArray damaged[] = {
        "{ \"rules\": [ {\"program\": \"x\", ",                  // not JSON
        R"({"rules": [{"program": 7, "profile": "Profile2"}]})", // a number for a name
        R"({"rules": {"program": "x", "profile": "Profile2"}})", // not a list
    };
    QDir folder(m_home.filePath(kMouseFolder));
    for (const QByteArray& text : damaged) {
        SCOPED_TRACE(text.constData());
        // Removes the rules and any damaged copy from the previous round, so exactly one copy can
        // be counted.
        for (const QString& old : folder.entryList({QStringLiteral("GameRules.json*")}))
            folder.remove(old);
        WriteRules(text);
        // StartWithMouse already asserts that Profile1 becomes active, so the program must run on
        // despite the damage.
        StartWithMouse();
        const QStringList kept = folder.entryList({QStringLiteral("GameRules.json.damaged-*")});
        ASSERT_EQ(kept.size(), 1) << folder.entryList().join(QLatin1Char(' ')).toStdString();
        QFile copy(folder.filePath(kept.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), text);
        EXPECT_FALSE(folder.exists(QStringLiteral("GameRules.json")));
        // The program is stopped and the mouse unplugged, so the next round's plug answers "ok"
        // and starts fresh.
        KillIfRunning({&m_program});
        m_log.clear();
        ASSERT_EQ(Devsim("unplug mouse cable"), "ok");
    }
}

TEST_F(AppGameProfiles, TurnedOffInTheTrayNothingSwitchesOnAgainTheMatchApplies) {
    WriteRules(R"({"rules": [{"program": "tivrel-test-tray", "profile": "Profile2"}]})");
    const QString go = m_bin.filePath(QStringLiteral("go"));
    // The script toggles the menu off, waits for the go file, then toggles it back on.
    StartWithMouse(QStringLiteral("menu gameprofile_menu\n"
                                  "waitfile %1\n"
                                  "menu gameprofile_menu\n")
                       .arg(go));
    ASSERT_TRUE(Eventually([this] { return m_log.contains(": menu gameprofile_menu: ok"); }, 15000))
        << m_log.constData();

    StartGame(QStringLiteral("tivrel-test-tray"));
    Pause(4500);
    EXPECT_EQ(Active(), QStringLiteral("Profile1")) << "switched while turned off";

    // Turning it on again must apply the match of the game already running.
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(Shows("Profile2", kDpi2, 5000)) << m_log.constData();
}

} // namespace

#include "TestAppGameProfiles.moc"
