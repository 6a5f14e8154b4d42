// The built program run with --ui-script: a script drags the DPI slider of the
// mouse page into the profile file and the simulated mouse (tivrel-devsim), answers
// the message box, and a wrong script ends the program orderly with an error
// status that names its line.

#include "profile/JsonFile.h"
#include "support/MouseMemoryDump.h"
#include "support/ProgramEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

const QString kProgram = QStringLiteral(TIVREL_BINARY_DIR "/tivrel");
const QString kDevsim = QStringLiteral(TIVREL_BINARY_DIR "/tivrel-devsim");

// Every file below folder with what a save would change: its inode (an atomic save
// renames a new file over it), modification time and size.
std::map<std::string, std::string> FileStamps(const QString& folder) {
    std::map<std::string, std::string> stamps;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        stamps[QDir(folder).relativeFilePath(path).toStdString()] =
            std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
            std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_size);
    }
    return stamps;
}

class AppUiScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(kProgram)) << "build tivrel first";
        ASSERT_TRUE(m_runtime.isValid() && m_home.isValid() && m_out.isValid());
        m_env = ProgramEnvironment(m_runtime, m_home, true);
    }

    void TearDown() override { KillIfRunning({&m_program, &m_devsim}); }

    QString WriteScript(const QString& text) { return WriteUiScript(m_out, text); }

    // Runs the program to its end; its exit code (-1 when it did not end in time).
    int Run(const QStringList& args) {
        m_program.setProcessEnvironment(m_env);
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(kProgram, args);
        if (!m_program.waitForStarted(10000) || !m_program.waitForFinished(60000))
            return -1;
        m_errors = QString::fromUtf8(m_program.readAllStandardError());
        return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
    }
    int RunScript(const QString& script, QStringList args = {QStringLiteral("--simulate")}) {
        args << QStringLiteral("--ui-script") << WriteScript(script);
        return Run(args);
    }

    void StartDevsim(const std::string& path = "cable") {
        ASSERT_TRUE(QFile::exists(kDevsim)) << "build tivrel-devsim first";
        ASSERT_TRUE(m_root.isValid());
        m_devsim.start(kDevsim, {QStringLiteral("--root"), m_root.path()});
        ASSERT_TRUE(m_devsim.waitForStarted(10000));
        ASSERT_EQ(Devsim("plug mouse " + path), "ok");
        m_env.insert(QStringLiteral("TIVREL_DEVICE_ROOT"), m_root.path());
    }
    // Starts the program with the script and returns at once.
    void StartScript(const QString& script) {
        m_program.setProcessEnvironment(m_env);
        m_program.setProcessChannelMode(QProcess::SeparateChannels);
        m_program.start(kProgram, {QStringLiteral("--ui-script"), WriteScript(script)});
        ASSERT_TRUE(m_program.waitForStarted(10000));
    }
    // Waits until the program said text on its error channel.
    bool WaitForSaid(const char* text, int timeoutMs = 20000) {
        QElapsedTimer clock;
        clock.start();
        while (!m_errors.contains(QString::fromUtf8(text)) && clock.elapsed() < timeoutMs) {
            m_program.waitForReadyRead(50);
            m_errors += QString::fromUtf8(m_program.readAllStandardError());
            if (m_program.state() == QProcess::NotRunning)
                break;
        }
        return m_errors.contains(QString::fromUtf8(text));
    }
    int WaitForEnd() {
        if (!m_program.waitForFinished(60000))
            return -1;
        m_errors += QString::fromUtf8(m_program.readAllStandardError());
        return m_program.exitStatus() == QProcess::NormalExit ? m_program.exitCode() : -1;
    }
    // The events of the first macro the program saved for the mouse.
    Json::Value FirstMacroEvents() const {
        const QString folder = m_home.filePath(QStringLiteral("data/Dorezed A-20D Ivida/mouse/"));
        const Json::Value index = ReadJsonFile(folder + QStringLiteral("macro.config"));
        const QString guid = QString::fromStdString(index["MacroInfo"][0]["Guid"].asString());
        const Json::Value file = ReadJsonFile(folder + guid + QStringLiteral(".mac"));
        EXPECT_EQ(file["Version"].asInt(), 64);
        return file["Events"];
    }
    // "Type:Button:down|up" of each event, and the first one's delay.
    static std::string Rows(const Json::Value& events) {
        std::string rows;
        for (const Json::Value& e : events) {
            rows += std::to_string(e["Type"].asInt()) + ":" + std::to_string(e["Button"].asInt()) +
                    ":" + e["Action"].asString() + " ";
        }
        return rows;
    }
    std::string Devsim(const std::string& line) {
        m_devsim.write((line + "\n").c_str());
        for (int i = 0; i < 100 && !m_devsim.canReadLine(); ++i)
            m_devsim.waitForReadyRead(50);
        return m_devsim.readLine().trimmed().toStdString();
    }
    int DeviceStageDpi(int stage) { return StageDpiInMouseDump(Devsim("read mouse 0 80"), stage); }

    // The profile files the program wrote for the mouse.
    QStringList MouseProfiles() const {
        QStringList files;
        QDirIterator it(m_home.filePath(QStringLiteral("data/Dorezed A-20D Ivida/mouse")),
                        {QStringLiteral("*.json"), QStringLiteral("*.Json")}, QDir::Files);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    static int FileStageDpi(const QString& profile, int stage) {
        return ReadJsonFile(profile)["Device"][0]["DPIStages"]["StageDPIs"][stage]["StageDPIX"]
            .asInt();
    }

    std::string Errors() const { return m_errors.toStdString(); }
    bool Said(const char* text) const { return m_errors.contains(QString::fromUtf8(text)); }
    // The shutdown of the main window ran (its workers stopped).
    bool EndedOrderly() const { return Said("退出测试"); }

    QTemporaryDir m_runtime;
    QTemporaryDir m_home;
    QTemporaryDir m_out;
    QTemporaryDir m_root;
    QProcessEnvironment m_env;
    QProcess m_program;
    QProcess m_devsim;
    QString m_errors;
};

TEST_F(AppUiScript, DpiSliderDragReachesProfileFileAndMouse) {
    StartDevsim();
    ASSERT_EQ(DeviceStageDpi(2), 1600); // the factory memory agrees with the factory profile
    ASSERT_EQ(RunScript(QStringLiteral("# stage 2 of the performance tab\n"
                                       "select system_Op_tab\n"
                                       "waitfor DPI_slider_2\n"
                                       "drag DPI_slider_2 1650\n"
                                       "quit\n"),
                        {}),
              0)
        << Errors();
    EXPECT_TRUE(Said("ui-script:2: select system_Op_tab: ok\n")) << Errors();
    EXPECT_TRUE(Said("ui-script:4: drag DPI_slider_2 1650: ok\n")) << Errors();
    EXPECT_TRUE(Said("ui-script:5: quit: ok\n")) << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();

    // Rounded up to a multiple of 200.
    EXPECT_EQ(DeviceStageDpi(2), 1800);
    const QStringList profiles = MouseProfiles();
    ASSERT_EQ(profiles.size(), 1) << profiles.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(FileStageDpi(profiles.first(), 2), 1800);
}

// The lighting panel in the built program: the static effect with brightness 2 and
// a typed green over 255 reach the mouse's performance block and the profile file.
TEST_F(AppUiScript, LightingChangesReachTheMouse) {
    StartDevsim();
    ASSERT_EQ(RunScript(QStringLiteral("select deng_Op_tab\n"
                                       "waitfor light_combo_modeSelect\n"
                                       "pick light_combo_modeSelect 3\n"
                                       "drag deng_light_slider 2\n"
                                       "type deng_edit_G 300\n"
                                       "key deng_edit_G Tab\n"
                                       "wait 300\n"
                                       "quit\n"),
                        {}),
              0)
        << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
    const std::string hex = Devsim("read mouse 0 9");
    ASSERT_EQ(hex.size(), 18u) << hex;
    const auto byte = [&hex](std::size_t i) {
        return std::stoul(hex.substr(2 * i, 2), nullptr, 16);
    };
    EXPECT_EQ(byte(1), 0x04u); // static
    EXPECT_EQ(byte(2), 2u);    // brightness
    EXPECT_EQ(byte(7), 0xFFu); // green, limited to 255
    const QStringList profiles = MouseProfiles();
    ASSERT_EQ(profiles.size(), 1);
    const Json::Value light = ReadJsonFile(profiles.first())["Device"][0]["LightInfo"];
    EXPECT_EQ(light["SelectItem"].asInt(), 3);
    EXPECT_EQ(light["Green"].asInt(), 255);
}

// The pad is the list's second device: its page is reached by the numbered name, and its
// lighting goes into the pad with the pad's own bytes kept.
TEST_F(AppUiScript, ThePadsPageIsReachedAndItsLightingReachesThePad) {
    StartDevsim();
    ASSERT_EQ(Devsim("write pad 9 5a5a5a5a5a5a5a5a5a5a5a5a"), "ok");
    ASSERT_EQ(Devsim("plug pad cable"), "ok");
    ASSERT_EQ(RunScript(QStringLiteral("waitfor device_select#2\n"
                                       "click device_select#2\n"
                                       "waitfor light_combo_modeSelect\n"
                                       "pick light_combo_modeSelect 2\n"
                                       "drag deng_light_slider 3\n"
                                       "wait 300\n"
                                       "quit\n"),
                        {}),
              0)
        << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
    // Breathing at brightness 3; the factory profile's speed, colours and red; the pad's
    // direction and its own bytes.
    EXPECT_EQ(Devsim("read pad 0 21"), "000303020001ff00005a5a5a5a5a5a5a5a5a5a5a5a");
}

// The keyboard is the list's second device here: its settings tab reaches the keyboard's
// settings block through the built program.
TEST_F(AppUiScript, TheKeyboardsSettingsReachTheKeyboard) {
    StartDevsim();
    ASSERT_EQ(Devsim("plug keyboard cable"), "ok");
    ASSERT_EQ(RunScript(QStringLiteral("waitfor device_select#2\n"
                                       "click device_select#2\n"
                                       "select system_Op_tab\n"
                                       "waitfor polling_rate_option_3\n"
                                       "select polling_rate_option_3\n"
                                       "click wflag_option\n"
                                       "wait 300\n"
                                       "quit\n"),
                        {}),
              0)
        << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
    const std::string block = Devsim("read keyboard 0 45");
    ASSERT_EQ(block.size(), 90u) << block;
    EXPECT_EQ(block.substr(2 * 22, 2), "03") << "report rate";
    EXPECT_EQ(block.substr(2 * 19, 2), "01") << "W A S D swap";
    EXPECT_EQ(block.substr(2 * 21, 2), "00") << "Windows-key lock untouched";
}

TEST_F(AppUiScript, TypedTextLeavesTheBoxWithTab) {
    ASSERT_EQ(RunScript(QStringLiteral("select system_Op_tab\n"
                                       "waitfor DPI_edit_3\n"
                                       "type DPI_edit_3 650\n"
                                       "key DPI_edit_3 Tab\n"
                                       "quit\n")),
              0)
        << Errors();
    for (const char* line :
         {"ui-script:3: type DPI_edit_3 650: ok", "ui-script:4: key DPI_edit_3 Tab: ok"})
        EXPECT_TRUE(Said(line)) << line << "\n" << Errors();
    const QStringList profiles = MouseProfiles();
    ASSERT_EQ(profiles.size(), 1);
    // The whole text was replaced, and leaving the box stored it rounded up.
    EXPECT_EQ(FileStageDpi(profiles.first(), 3), 800);
}

TEST_F(AppUiScript, MessageBoxIsAnsweredFromTheScript) {
    const QString box = m_out.filePath(QStringLiteral("box.png"));
    const QString main = m_out.filePath(QStringLiteral("main.png"));
    // The copy question holds the line that opened it in the box's own loop; the
    // next lines still run and answer it: no the first time, yes the second.
    ASSERT_EQ(RunScript(QStringLiteral("click device_copy_btn\n"
                                       "waitfor confirm_btn\n"
                                       "screenshot %1\n"
                                       "key confirm_btn Escape\n"
                                       "wait 50\n"
                                       "screenshot %2\n"
                                       "click device_copy_btn\n"
                                       "waitfor cancel_btn\n"
                                       "key cancel_btn Return\n"
                                       "wait 50\n"
                                       "quit\n")
                            .arg(box, main)),
              0)
        << Errors();
    const QString said = m_errors;
    int last = -1;
    for (int line = 1; line <= 11; ++line) {
        const int at = said.indexOf(QStringLiteral("ui-script:%1: ").arg(line));
        ASSERT_GE(at, 0) << line << "\n" << Errors();
        EXPECT_GT(at, last) << "answers out of order at line " << line;
        EXPECT_TRUE(said.mid(at).section(QLatin1Char('\n'), 0, 0).endsWith(QLatin1String(": ok")))
            << line << "\n"
            << Errors();
        last = at;
    }
    const QImage boxImage(box);
    const QImage mainImage(main);
    ASSERT_FALSE(boxImage.isNull());
    ASSERT_FALSE(mainImage.isNull());
    EXPECT_EQ(mainImage.size(), QSize(1000, 640));
    EXPECT_LT(boxImage.width(), mainImage.width());
    // Only the confirmed copy made a profile.
    EXPECT_EQ(MouseProfiles().size(), 2) << MouseProfiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(EndedOrderly()) << Errors();
}

TEST_F(AppUiScript, QuitWithAModalWindowOpenClosesItFirst) {
    ASSERT_EQ(RunScript(QStringLiteral("menu about_menu\n"
                                       "waitfor homepage_btn\n"
                                       "click device_copy_btn\n"
                                       "quit\n")),
              0)
        << Errors();
    // Beneath the modal about window the main window's button is still found; its
    // question box then sits on the about window.
    for (const char* line :
         {"ui-script:1: menu about_menu: ok", "ui-script:2: waitfor homepage_btn: ok",
          "ui-script:3: click device_copy_btn: ok", "ui-script:4: quit: ok"})
        EXPECT_TRUE(Said(line)) << line << "\n" << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
}

// A damaged profile list is kept aside with one message, and the list is found
// again from the profile files beside it.
TEST_F(AppUiScript, ADamagedProfileListIsKeptAndToldOnce) {
    const QString folder = m_home.filePath(QStringLiteral("data/Dorezed A-20D Ivida/mouse/"));
    const QString listPath = folder + QStringLiteral("ProfileList.ini");
    // Cut short, a pipe nobody writes to, and a link to a file that never ends: each
    // once held the program up or replaced the list with a new one silently.
    const std::vector<std::pair<const char*, std::function<bool()>>> damages = {
        {"truncated",
         [&] {
             QFile list(listPath);
             return list.open(QIODevice::WriteOnly) &&
                    list.write(R"({"profilelist": [{"profilename": "Ga)") > 0;
         }},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(listPath).constData(), 0600) == 0; }},
        {"endless", [&] { return QFile::link(QStringLiteral("/dev/zero"), listPath); }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(damage());
        QFile profile(folder + QStringLiteral("2024_01_01_10_00_00_000.Json"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write(R"({"profilename": "Games", "profileUUID": "2024_01_01_10_00_00_000"})");
        profile.close();

        m_errors.clear();
        ASSERT_EQ(RunScript(QStringLiteral("waitfor confirm_btn\n"
                                           "key confirm_btn Return\n"
                                           "wait 500\n"
                                           "quit\n")),
                  0)
            << Errors();
        EXPECT_EQ(QDir(folder)
                      .entryList({QStringLiteral("ProfileList.ini.damaged-*")},
                                 QDir::AllEntries | QDir::System)
                      .size(),
                  1);
        const Json::Value rebuilt = ReadJsonFile(listPath);
        ASSERT_EQ(rebuilt["profilelist"].size(), 1u);
        EXPECT_EQ(rebuilt["profilelist"][0]["profilename"].asString(), "Games");
        EXPECT_TRUE(EndedOrderly()) << Errors();
    }
}

// The selected profile in a state no profile is in (endless, random, far too large):
// the window comes up, the file is kept aside with one message, and the profile
// starts again from the factory's.
TEST_F(AppUiScript, ADamagedProfileIsKeptAndStartsFromTheFactorys) {
    const QString folder = m_home.filePath(QStringLiteral("data/Dorezed A-20D Ivida/mouse/"));
    const QString id = QStringLiteral("2024_01_01_10_00_00_000");
    const QString profilePath = folder + id + QStringLiteral(".Json");
    const std::vector<std::pair<const char*, std::function<bool()>>> damages = {
        {"endless", [&] { return QFile::link(QStringLiteral("/dev/zero"), profilePath); }},
        {"random", [&] { return QFile::link(QStringLiteral("/dev/urandom"), profilePath); }},
        {"1 GB sparse",
         [&] {
             QFile profile(profilePath);
             return profile.open(QIODevice::WriteOnly) && profile.resize(qint64{1} << 30);
         }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile list(folder + QStringLiteral("ProfileList.ini"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(
            QStringLiteral(R"({"profilelist": [{"profilename": "Games", "profileUUID": "%1"}],
                                      "profileselect": 0})")
                .arg(id)
                .toUtf8());
        list.close();
        ASSERT_TRUE(damage());

        m_errors.clear();
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(RunScript(QStringLiteral("waitfor confirm_btn\n"
                                           "key confirm_btn Return\n"
                                           "wait 500\n"
                                           "quit\n")),
                  0)
            << Errors();
        EXPECT_LT(clock.elapsed(), 30000);
        EXPECT_EQ(QDir(folder)
                      .entryList({id + QStringLiteral(".Json.damaged-*")},
                                 QDir::AllEntries | QDir::System)
                      .size(),
                  1);
        const Json::Value profile = ReadJsonFile(profilePath);
        EXPECT_TRUE(profile["Device"][0].isObject());
        EXPECT_EQ(ReadJsonFile(list.fileName())["profilelist"][0]["profilename"].asString(),
                  "Games");
        EXPECT_TRUE(EndedOrderly()) << Errors();
    }
}

// One clean first paint: the window opens once, at its laid-out size (1000 x 640 on the
// offscreen platform's screen), after the first pass has built the pages of the devices
// it found; started in the tray it does not open.
TEST_F(AppUiScript, TheWindowOpensOnceLaidOutOrStaysInTheTray) {
    const struct {
        QStringList args;
        int shows;
    } cases[] = {
        {{QStringLiteral("--simulate")}, 1},
        {{QStringLiteral("--simulate"), QStringLiteral("--tray")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        ASSERT_EQ(RunScript(QStringLiteral("quit\n"), c.args), 0) << Errors();
        EXPECT_EQ(m_errors.count(QStringLiteral("main window shown at ")), c.shows) << Errors();
        EXPECT_EQ(m_errors.count(QStringLiteral("main window shown at 1000x640")), c.shows)
            << Errors();
        EXPECT_TRUE(EndedOrderly()) << Errors();
    }
}

// A start stores again only what changed: with the files a first start made for the
// devices, a second start replaces none of them.
TEST_F(AppUiScript, ASecondStartReplacesNoFile) {
    ASSERT_EQ(RunScript(QStringLiteral("quit\n")), 0) << Errors();
    const std::map<std::string, std::string> first = FileStamps(m_home.path());
    ASSERT_GT(first.size(), 3u); // the settings, profiles, fire-key sets
    ASSERT_EQ(RunScript(QStringLiteral("quit\n")), 0) << Errors();
    EXPECT_EQ(FileStamps(m_home.path()), first);
}

// The window manager's close (Alt+F4) closes the about window, and sends the main
// window to the tray (or the task bar) like its close button: the program goes on.
TEST_F(AppUiScript, WindowManagerCloseOfTheMainWindowKeepsTheProgram) {
    ASSERT_EQ(RunScript(QStringLiteral("menu about_menu\n"
                                       "waitfor homepage_btn\n"
                                       "close\n"
                                       "wait 50\n"
                                       "close\n"
                                       "wait 200\n"
                                       "quit\n")),
              0)
        << Errors();
    EXPECT_TRUE(Said("ui-script:3: close: ok")) << Errors();
    EXPECT_TRUE(Said("ui-script:5: close: ok")) << Errors();
    EXPECT_TRUE(Said("ui-script:7: quit: ok")) << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
}

TEST_F(AppUiScript, FailingScriptsEndWithAnErrorNamingTheLine) {
    const struct {
        const char* what;
        QString script;
        const char* said;
        const char* notSaid;
        bool windowOpened;
    } cases[] = {
        {"missing control", QStringLiteral("select system_Op_tab\nclick no_such_button\nquit\n"),
         "ui-script:2: error: no control \"no_such_button\"", "ui-script:3:", true},
        {"wrong kind", QStringLiteral("\ndrag system_Op_tab 5\nquit\n"),
         "ui-script:2: error: \"system_Op_tab\" is not a slider", "ui-script:3:", true},
        {"missing menu item", QStringLiteral("menu no_such_item\nquit\n"),
         "ui-script:1: error: the menu has no enabled item \"no_such_item\"", "ui-script:2:", true},
        {"waitfor in vain", QStringLiteral("waitfor no_such_button\nquit\n"),
         "ui-script:1: error: no control \"no_such_button\" after 5 s", "ui-script:2:", true},
        // A bad line is found before anything runs.
        {"bad line", QStringLiteral("select system_Op_tab\nclik no_such_button\nquit\n"),
         "ui-script:2: error: unknown command \"clik\"", "ui-script:1:", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunScript(c.script), 1) << c.what << "\n" << Errors();
        EXPECT_TRUE(Said(c.said)) << c.what << "\n" << Errors();
        EXPECT_FALSE(Said(c.notSaid)) << c.what << "\n" << Errors();
        EXPECT_EQ(EndedOrderly(), c.windowOpened) << c.what << "\n" << Errors();
    }

    EXPECT_EQ(Run({QStringLiteral("--ui-script"), m_out.filePath(QStringLiteral("none.txt"))}), 1);
    EXPECT_TRUE(Said("ui-script: error: cannot read")) << Errors();
}

// The keyboard's and mouse's own lines act on the running program as a user's keyboard
// and mouse: keys go to the text box that has the focus; a press of the left button
// where `button` presses starts no window move and clicks nothing.
TEST_F(AppUiScript, KeyboardAndMouseLinesRunInTheProgram) {
    ASSERT_EQ(RunScript(QStringLiteral("select system_Op_tab\n"
                                       "waitfor DPI_edit_3\n"
                                       "type DPI_edit_3 6\n"
                                       "key 11 down\n"
                                       "key 11 up\n"
                                       "key 11 down\n"
                                       "key 11 up\n"
                                       "key DPI_edit_3 Tab\n"
                                       "button left down\n"
                                       "button left up\n"
                                       "button back down\n"
                                       "button back up\n"
                                       "select system_Op_tab\n"
                                       "quit\n")),
              0)
        << Errors();
    for (const char* line : {"ui-script:4: key 11 down: ok", "ui-script:7: key 11 up: ok",
                             "ui-script:10: button left up: ok", "ui-script:12: button back up: ok",
                             "ui-script:13: select system_Op_tab: ok", "ui-script:14: quit: ok"})
        EXPECT_TRUE(Said(line)) << line << "\n" << Errors();
    const QStringList profiles = MouseProfiles();
    ASSERT_EQ(profiles.size(), 1);
    // "6" typed, then two zeros by key code.
    EXPECT_EQ(FileStageDpi(profiles.first(), 3), 600);
    EXPECT_TRUE(EndedOrderly()) << Errors();

    // A bad direction stops the script before anything runs.
    EXPECT_EQ(RunScript(QStringLiteral("button left down\nkey 30 pressed\nquit\n")), 1);
    EXPECT_TRUE(Said("ui-script:2: error: key: \"pressed\" is not down or up")) << Errors();
    EXPECT_FALSE(Said("ui-script:1:")) << Errors();
}

// A macro recorded from the window's own keys and buttons, bound to button 3 with
// a repeat count and committed: the mouse gets the macro image and the key table.
class AppRecording : public AppUiScript, public ::testing::WithParamInterface<const char*> {};

const QString kRecordAndCommit = QStringLiteral("select macro_Op_tab\n"
                                                "waitfor macro_btn_name_add\n"
                                                "click macro_btn_name_add\n"
                                                "waitfor confirm_btn\n"
                                                "click confirm_btn\n"
                                                "waitfor macro_btn_starredio\n"
                                                "click macro_btn_starredio\n"
                                                "key 30 down\n"
                                                "wait 300\n"
                                                "key 30 down\n"
                                                "key 30 up\n"
                                                "button left down\n"
                                                "button left up\n"
                                                "button forward down\n"
                                                "button back down\n"
                                                "key 58 down\n"
                                                "key 58 up\n"
                                                "click macro_btn_stopredio\n"
                                                "click macro_btn_starredio\n"
                                                "button left down\n"
                                                "click macro_btn_stopredio\n"
                                                "select key_Op_tab\n"
                                                "click key_3\n"
                                                "waitfor keyset_function_combo\n"
                                                "pick keyset_function_combo 9\n"
                                                "pick keyset_macro_combo 0\n"
                                                "pick keyset_macro_over_combo 4\n"
                                                "type keyset_macro_cycle_edit 3\n"
                                                "key keyset_macro_cycle_edit Tab\n"
                                                "click key_butt_prosave\n"
                                                "wait 500\n"
                                                "quit\n");

TEST_P(AppRecording, RecordedMacroOnAButtonReachesTheMouse) {
    StartDevsim(GetParam());
    ASSERT_EQ(RunScript(kRecordAndCommit, {}), 0) << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
    const Json::Value events = FirstMacroEvents();
    // A held A is one press; no row for the stop click; forward then back are two rows;
    // Caps Lock is recorded; the next recording keeps its first left press.
    EXPECT_EQ(Rows(events), "10:4:down 10:4:up 1:1:down 1:1:up 1:16:down 1:8:down 10:57:down "
                            "10:57:up 1:1:down ");
    const int pause = std::stoi(events[0]["Delay"].asString());
    EXPECT_GE(pause, 300);
    EXPECT_LT(pause, 3000);

    EXPECT_EQ(Devsim("macros mouse check"), "ok");
    const std::string keys = Devsim("keys mouse");
    ASSERT_EQ(keys.size(), 66u) << keys;
    EXPECT_EQ(keys.substr(24, 6), "710003") << "button 3 is the mouse's key 4";
    const QStringList profiles = MouseProfiles();
    ASSERT_EQ(profiles.size(), 1);
    EXPECT_EQ(ReadJsonFile(profiles.first())["Device"][0]["KeyList"][3]["Assignment"].asUInt(),
              0x710003u);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppRecording, ::testing::Values("cable", "receiver"));

// With the whole desktop allowed, the computer's keyboard and mouse (the simulator's
// event nodes) are what is recorded, each event once; when the nodes cannot be read
// the panel says so and the window's own events are recorded.
TEST_F(AppUiScript, RecordingFromTheInputDevices) {
    StartDevsim();
    const std::string keyboard = Devsim("plug input keyboard");
    const std::string mouse = Devsim("plug input mouse");
    ASSERT_EQ(keyboard.rfind("event", 0), 0u) << keyboard;
    ASSERT_EQ(mouse.rfind("event", 0), 0u) << mouse;
    QDir(m_home.path()).mkpath(QStringLiteral("config/tivrel"));
    QFile settings(m_home.filePath(QStringLiteral("config/tivrel/tivrel.conf")));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Input]\nSystemWideCapture=true\n");
    settings.close();

    StartScript(QStringLiteral("select macro_Op_tab\n"
                               "waitfor macro_btn_name_add\n"
                               "click macro_btn_name_add\n"
                               "waitfor confirm_btn\n"
                               "click confirm_btn\n"
                               "waitfor macro_btn_starredio\n"
                               "click macro_btn_starredio\n"
                               "wait 3000\n"
                               // The window's own key is not recorded a second time.
                               "key 48 down\n"
                               "click macro_btn_stopredio\n"
                               "quit\n"));
    ASSERT_TRUE(WaitForSaid("click macro_btn_starredio: ok")) << Errors();
    for (const char* line :
         {"input key 30 down", "input key 30 down", "input key 30 up", "input button left down",
          "input button left up", "input button back down"}) {
        EXPECT_EQ(Devsim(line), "ok") << line;
    }
    ASSERT_EQ(WaitForEnd(), 0) << Errors();
    EXPECT_EQ(Rows(FirstMacroEvents()), "10:4:down 10:4:up 1:1:down 1:1:up 1:8:down ");
}

// The fire-key panel in the built program: an edit lands in the set's file and the
// write puts the four sets into the mouse served by tivrel-devsim.
TEST_F(AppUiScript, FireKeySetsReachTheMouse) {
    StartDevsim();
    ASSERT_EQ(RunScript(QStringLiteral("select cursor_Op_tab\n"
                                       "waitfor shoot_gun_op_1\n"
                                       "select shoot_gun_op_1\n"
                                       "select bullet_op_2\n"
                                       "type bullet_x_eidt 300\n"
                                       "key bullet_x_eidt Tab\n"
                                       "click shootdate_save_btn\n"
                                       "wait 500\n"
                                       "quit\n"),
                        {}),
              0)
        << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
    const QString set =
        m_home.filePath(QStringLiteral("data/Dorezed A-20D Ivida/mouse/ShootData_1.Shoot"));
    const Json::Value move = ReadJsonFile(set)["Events"][14];
    EXPECT_EQ(move["Button"].asInt(), 255) << "a move is one byte";
    EXPECT_EQ(move["Type"].asInt(), 4);
    EXPECT_EQ(Devsim("firekeys mouse check"), "ok");
    EXPECT_NE(Devsim("firekeys mouse"), "none");
}

// Key capture in the built program: while the key box has the focus, the keys pressed
// become the button's function (with the chosen modifier) and reach the mouse at once.
TEST_F(AppUiScript, ACapturedKeyReachesTheMouse) {
    StartDevsim();
    ASSERT_EQ(RunScript(QStringLiteral("select key_Op_tab\n"
                                       "waitfor mouse_device_seting_option_1\n"
                                       "select mouse_device_seting_option_1\n"
                                       "click key_3\n"
                                       "waitfor keyset_function_combo\n"
                                       "pick keyset_function_combo 6\n"
                                       "select key_ComBox_check_1\n"
                                       "click keyset_keyboard_text_edit\n"
                                       "key 30 down\n"
                                       "key 30 up\n"
                                       "wait 300\n"
                                       "quit\n"),
                        {}),
              0)
        << Errors();
    EXPECT_TRUE(EndedOrderly()) << Errors();
    const std::string keys = Devsim("keys mouse");
    ASSERT_EQ(keys.size(), 66u) << keys;
    EXPECT_EQ(keys.substr(24, 6), "200104") << "Ctrl+A on the mouse's key 4";
}

} // namespace
